/*
 * Splits URL text into URLParts by cutting at delimiters in a fixed order, and joins such parts
 * back into text. parseURLParts first refuses characters that have no place in a URL, then takes
 * the fragment and the query off the end and the scheme off the front, and hands the text between
 * "//" and the next "/" to parseAuthority; what remains is the path. Pieces are checked against
 * the character set of their part but stored still escaped, which lets serializeURLParts give the
 * same text back.
 */
#include "platform/foundation/URLParser.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include "platform/foundation/URLEncoding.h"

namespace platform {

namespace {

// Plain ASCII comparison: unlike std::isdigit, it takes a negative char (a byte above 0x7F)
// without undefined behaviour.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isHexDigit(char c) { return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// A character that may appear somewhere in URL text (escapes aside).
bool isURLCharacter(char c) {
    // A coarse filter: the query set plus the delimiters it lacks. Whether "#", "[", "]" or "%"
    // stands in a legal place is settled later, part by part.
    return isAllowedInURL(c, URLCharacterSet::query) || c == '#' || c == '[' || c == ']' || c == '%';
}

// The inside of "[...]": an IPv6 address with an optional "%25" zone, or an
// "IPvFuture" form ("v" hex "." text).
bool isIPLiteral(std::string_view inner) {
    if (!inner.empty() && (inner[0] == 'v' || inner[0] == 'V')) {
        const std::size_t dot = inner.find('.');
        // "v1.x" has its dot at 2. A dot below 2 means no hex digit follows the "v"; a dot in last
        // place means no text follows it.
        if (dot == std::string_view::npos || dot < 2 || dot + 1 == inner.size())
            return false;
        for (std::size_t i = 1; i < dot; ++i) {
            if (!isHexDigit(inner[i]))
                return false;
        }
        for (char c : inner.substr(dot + 1)) {
            if (!isAllowedInURL(c, URLCharacterSet::password))
                return false;
        }
        return true;
    }
    const std::size_t zone = inner.find("%25");
    if (zone != std::string_view::npos) {
        // In "fe80::1%25en0" the marker is at 7, so the zone is "en0" and the first 7 characters
        // are checked as the address. With no marker, substr(0, npos) below checks the whole text.
        const std::string_view zoneText = inner.substr(zone + 3);
        if (zoneText.empty() || !isValidPercentEncoded(zoneText, URLCharacterSet::host))
            return false;
    }
    return isIPv6Address(inner.substr(0, zone));
}

// Digits of a port, at most 65535; leading zeros allowed.
bool isValidPort(std::string_view digits) {
    long value = 0;
    for (char c : digits) {
        if (!isDigit(c))
            return false;
        value = value * 10 + (c - '0');
        // Tested after each digit, so value stays below 655360 and cannot overflow however long
        // the text is. Empty text passes, which is how "host:" gets an empty port.
        if (value > 65535)
            return false;
    }
    return true;
}

// Fills `parts` as it goes, so a false return can leave some fields set; parseURLParts then drops
// the whole record.
bool parseAuthority(std::string_view authority, URLParts& parts) {
    const std::size_t at = authority.find('@');
    if (at != std::string_view::npos) {
        if (authority.find('@', at + 1) != std::string_view::npos)
            return false;
        const std::string_view userInfo = authority.substr(0, at);
        const std::size_t colon = userInfo.find(':');
        // With no ":", colon is npos and the user is everything before "@". The first ":" splits,
        // so "a:b:c@h" gives user "a" and password "b:c".
        const std::string_view user = userInfo.substr(0, colon);
        if (!isValidPercentEncoded(user, URLCharacterSet::user))
            return false;
        parts.user = std::string(user);
        if (colon != std::string_view::npos) {
            const std::string_view password = userInfo.substr(colon + 1);
            if (!isValidPercentEncoded(password, URLCharacterSet::password))
                return false;
            parts.password = std::string(password);
        }
        authority.remove_prefix(at + 1);
    }
    std::string_view rest;
    if (!authority.empty() && authority[0] == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos || !isIPLiteral(authority.substr(1, close - 1)))
            return false;
        // "[::1]:80" closes at 4: the literal checked is "::1", the host kept is "[::1]" and rest
        // is ":80". In "[::1]x" rest is "x", refused below for lacking its ":".
        parts.host = std::string(authority.substr(0, close + 1));
        rest = authority.substr(close + 1);
    } else {
        const std::size_t colon = authority.find(':');
        const std::string_view host = authority.substr(0, colon);
        if (!isValidPercentEncoded(host, URLCharacterSet::host))
            return false;
        parts.host = std::string(host);
        if (colon != std::string_view::npos)
            rest = authority.substr(colon);
    }
    if (rest.empty())
        return true;
    if (rest[0] != ':' || !isValidPort(rest.substr(1)))
        return false;
    parts.port = std::string(rest.substr(1));
    return true;
}

}  // namespace

bool isValidURLScheme(std::string_view text) {
    if (text.empty())
        return false;
    const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (!isLetter(text[0]))
        return false;
    for (char c : text) {
        if (!isLetter(c) && !isDigit(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

bool isIPv6Address(std::string_view text) {
    if (text.empty() || text.size() > 45)
        return false;
    // Also refuses an embedded NUL, at which c_str() would otherwise end the text early and let a
    // valid beginning pass for the whole.
    for (char c : text) {
        if (!isHexDigit(c) && c != ':' && c != '.')
            return false;
    }
    in6_addr address{};
    return inet_pton(AF_INET6, std::string(text).c_str(), &address) == 1;
}

std::optional<URLParts> parseURLParts(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    for (char c : text) {
        if (!isURLCharacter(c))
            return std::nullopt;
    }
    URLParts parts;
    std::string_view rest = text;

    // The fragment goes first because it may hold "?", and the query next because it may hold ":"
    // and "/"; cut later, those would be taken for delimiters of other parts.
    const std::size_t hash = rest.find('#');
    if (hash != std::string_view::npos) {
        const std::string_view fragment = rest.substr(hash + 1);
        if (!isValidPercentEncoded(fragment, URLCharacterSet::fragment))
            return std::nullopt;
        parts.fragment = std::string(fragment);
        rest = rest.substr(0, hash);
    }
    const std::size_t question = rest.find('?');
    if (question != std::string_view::npos) {
        const std::string_view query = rest.substr(question + 1);
        if (!isValidPercentEncoded(query, URLCharacterSet::query))
            return std::nullopt;
        parts.query = std::string(query);
        rest = rest.substr(0, question);
    }

    // A ":" before the first "/" ends the scheme; a relative reference may not
    // hold one there, so text that is no scheme is refused.
    const std::size_t colon = rest.find(':');
    // npos is the largest value, so "mailto:x", with no "/", still has a scheme, while in "a/b:c"
    // the colon at 3 comes after the slash at 1 and belongs to the path.
    if (colon != std::string_view::npos && colon < rest.find('/')) {
        const std::string_view scheme = rest.substr(0, colon);
        if (!isValidURLScheme(scheme))
            return std::nullopt;
        parts.scheme = std::string(scheme);
        rest.remove_prefix(colon + 1);
    }

    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        parts.hasAuthority = true;
        if (!parseAuthority(rest.substr(0, slash), parts))
            return std::nullopt;
        // The "/" stays with the path: "//h/a" leaves "/a", and "//h" leaves an empty path.
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    if (!isValidPercentEncoded(rest, URLCharacterSet::path))
        return std::nullopt;
    parts.path = std::string(rest);
    return parts;
}

std::string serializeURLParts(const URLParts& parts) {
    std::string out;
    if (parts.scheme)
        out += *parts.scheme + ":";
    if (parts.hasAuthority) {
        out += "//";
        if (parts.user || parts.password) {
            out += parts.user.value_or("");
            if (parts.password)
                out += ":" + *parts.password;
            out += "@";
        }
        out += parts.host;
        if (parts.port)
            out += ":" + *parts.port;
    }
    out += parts.path;
    if (parts.query)
        out += "?" + *parts.query;
    if (parts.fragment)
        out += "#" + *parts.fragment;
    return out;
}

}  // namespace platform
