/*
 * Builds URL values from text, from a file path or from an existing URL plus a path component, and
 * answers questions about their parts. A value holds its text and its parts side by side, and each
 * builder takes both from the same source, so a change to one must be matched in the other. The
 * accessors here read the parts, which stay percent-escaped inside; those that decode do so on
 * each call.
 */
#include "platform/foundation/URL.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "platform/foundation/URLEncoding.h"

namespace platform {

namespace {

// Decoding cannot fail on parsed parts: the parser accepts only well-formed
// escapes. The fallback keeps the text should that ever change.
std::string decoded(std::string_view text) { return percentDecode(text).value_or(std::string(text)); }

}  // namespace

std::optional<URL> URL::fromString(std::string_view text) {
    auto parts = parseURLParts(text);
    if (!parts)
        return std::nullopt;
    return URL(std::string(text), std::move(*parts));
}

// An empty path stands for the current directory. The parts are filled with escaped text, as the
// parser would leave them: "/tmp/a b" is stored as "/tmp/a%20b".
URL URL::fileURL(const std::filesystem::path& path) {
    std::filesystem::path absolute = path.empty() ? std::filesystem::current_path() : std::filesystem::absolute(path);
    URLParts parts;
    parts.scheme = "file";
    parts.hasAuthority = true;
    parts.path = percentEncode(absolute.generic_string(), URLCharacterSet::path);
    std::string text = serializeURLParts(parts);
    // The text is serialized before this line because the parts are moved from here.
    return URL(std::move(text), std::move(parts));
}

std::string URL::scheme() const { return parts_.scheme.value_or(""); }

std::optional<std::string> URL::host() const {
    if (!parts_.hasAuthority || parts_.host.empty())
        return std::nullopt;
    std::string_view host = parts_.host;
    // Only the outer brackets go: "[::1]" has 5 characters, so 3 are kept from index 1.
    if (host.front() == '[')
        host = host.substr(1, host.size() - 2);
    return decoded(host);
}

std::optional<int> URL::port() const {
    if (!parts_.port || parts_.port->empty())
        return std::nullopt;
    int value = 0;
    const auto& text = *parts_.port;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::string URL::path() const { return decoded(parts_.path); }

std::optional<std::string> URL::query() const { return parts_.query; }

std::optional<std::string> URL::fragment() const { return parts_.fragment; }

std::optional<std::string> URL::user() const {
    if (!parts_.user)
        return std::nullopt;
    return decoded(*parts_.user);
}

std::optional<std::string> URL::password() const {
    if (!parts_.password)
        return std::nullopt;
    return decoded(*parts_.password);
}

bool URL::isFileURL() const {
    if (!parts_.scheme || parts_.scheme->size() != 4)
        return false;
    std::string lower;
    // Only ASCII letters are lowered, so the answer does not depend on the locale.
    for (char c : *parts_.scheme) lower.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    return lower == "file";
}

std::filesystem::path URL::filePath() const { return std::filesystem::path(path()); }

std::string URL::origin() const {
    std::string out = scheme() + "://";
    if (!parts_.hasAuthority)
        return out;
    out += parts_.host;
    if (parts_.port && !parts_.port->empty())
        out += ":" + *parts_.port;
    return out;
}

URL URL::appendingPathComponent(std::string_view component) const {
    URLParts parts = parts_;
    std::string encoded = percentEncode(component, URLCharacterSet::path);
    if (parts.path.empty() && !parts.hasAuthority) {
        // The text must read back the same: a leading "//" would start an
        // authority, and without a scheme a ":" in the first segment a scheme.
        std::size_t start = 0;
        while (start + 1 < encoded.size() && encoded[start] == '/' && encoded[start + 1] == '/') ++start;
        encoded.erase(0, start);
        // Only the first segment is at risk, so later colons stay raw: "a:b/c:d" becomes
        // "a%3Ab/c:d".
        if (!parts.scheme) {
            const std::size_t firstSlash = std::min(encoded.find('/'), encoded.size());
            std::string head;
            for (char c : std::string_view(encoded).substr(0, firstSlash))
                head += c == ':' ? std::string("%3A") : std::string(1, c);
            encoded = head + encoded.substr(firstSlash);
        }
        parts.path = std::move(encoded);
    } else {
        if (parts.path.empty() || parts.path.back() != '/')
            parts.path.push_back('/');
        std::string_view rest = encoded;
        if (rest.starts_with('/'))
            rest.remove_prefix(1);
        parts.path += rest;
    }
    std::string text = serializeURLParts(parts);
    return URL(std::move(text), std::move(parts));
}

// Splits the escaped path first and decodes each segment afterwards. "/a//b%2Fc" gives "/", "a"
// and "b/c": the empty pieces before "a" and between the two slashes are skipped.
std::vector<std::string> URL::pathComponents() const {
    std::vector<std::string> components;
    std::string_view rest = parts_.path;
    if (rest.starts_with('/'))
        components.emplace_back("/");
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view segment = rest.substr(0, slash);
        if (!segment.empty())
            components.push_back(decoded(segment));
        if (slash == std::string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
    }
    return components;
}

// The root path "/" gives "/", since that is its only component; "/a/b/" gives "b".
std::string URL::lastPathComponent() const {
    auto components = pathComponents();
    return components.empty() ? std::string() : components.back();
}

}  // namespace platform
