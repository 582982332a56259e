/*
 * Edits the parts of a URL one at a time and puts them back together on request. The parts are
 * kept escaped: plain setters encode on the way in, getters for those parts decode on the way out,
 * and the percent-encoded setters check their text and store it unchanged. Setters that can refuse
 * a value do so before they change anything, so an exception leaves the object as it was.
 * Combinations of parts that are fine alone but not together are accepted while editing and only
 * turned down by url().
 */
#include "platform/foundation/URLComponents.h"

#include <charconv>
#include <utility>

#include "platform/foundation/InternalException.h"
#include "platform/foundation/URLEncoding.h"

namespace platform {

namespace {

constexpr const char* kInvalidArgument = "InvalidArgumentException";

// Text with a malformed escape comes back undecoded instead of failing.
std::string decoded(std::string_view text) { return percentDecode(text).value_or(std::string(text)); }

// Callers run this before they assign, so a throw leaves the stored part untouched.
void requireValid(std::string_view text, URLCharacterSet set, const char* what) {
    if (!isValidPercentEncoded(text, set)) {
        throw InternalException(kInvalidArgument, std::string("invalid characters in percent-encoded ") + what);
    }
}

// Builds the whole query before the caller stores it. With `escape`, the name "x&y" and value
// "1=2" give "x%26y=1%3D2", so the separators added here are the only raw ones; without it, a raw
// "&" or "=" in a name or value throws.
std::string joinItems(const std::vector<URLQueryItem>& items, bool escape) {
    std::string query;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            query += '&';
        const URLQueryItem& item = items[i];
        if (escape) {
            query += percentEncode(item.name, URLCharacterSet::queryItem);
        } else {
            requireValid(item.name, URLCharacterSet::queryItem, "query item name");
            query += item.name;
        }
        // An absent value writes no "=", an empty one does; queryItems relies on this to tell "b"
        // from "b=".
        if (item.value) {
            query += '=';
            if (escape) {
                query += percentEncode(*item.value, URLCharacterSet::queryItem);
            } else {
                requireValid(*item.value, URLCharacterSet::queryItem, "query item value");
                query += *item.value;
            }
        }
    }
    return query;
}

}  // namespace

std::optional<URLComponents> URLComponents::fromString(std::string_view text) {
    auto parts = parseURLParts(text);
    if (!parts)
        return std::nullopt;
    return URLComponents(std::move(*parts));
}

void URLComponents::setScheme(std::optional<std::string> scheme) {
    if (scheme && !isValidURLScheme(*scheme)) {
        throw InternalException(kInvalidArgument, "invalid URL scheme: " + *scheme);
    }
    parts_.scheme = std::move(scheme);
}

std::optional<std::string> URLComponents::host() const {
    if (!parts_.hasAuthority)
        return std::nullopt;
    // Brackets are removed before decoding, so a zone stored as "%25en0" reads back as "%en0", the
    // form setHost takes.
    std::string_view host = parts_.host;
    if (host.starts_with('['))
        host = host.substr(1, host.size() - 2);
    return decoded(host);
}

void URLComponents::setHost(std::optional<std::string> host) {
    if (!host) {
        parts_.host.clear();
        updateAuthority();
        return;
    }
    // A "%" starts the zone, which is cut off before the address test. "fe80::1%en0" is stored as
    // "[fe80::1%25en0]". Without a "%", substr takes the whole host.
    const std::size_t percent = host->find('%');
    const std::string_view address = std::string_view(*host).substr(0, percent);
    if (host->find(':') != std::string::npos && isIPv6Address(address)) {
        parts_.host = "[" + std::string(address);
        if (percent != std::string::npos)
            parts_.host += "%25" + percentEncode(host->substr(percent + 1), URLCharacterSet::host);
        parts_.host += "]";
    } else {
        // A ":" that is not part of an IPv6 address is escaped here, so "a:80" becomes "a%3A80"
        // and cannot be read as a host and port.
        parts_.host = percentEncode(*host, URLCharacterSet::host);
    }
    parts_.hasAuthority = true;
}

std::optional<int> URLComponents::port() const {
    if (!parts_.port || parts_.port->empty())
        return std::nullopt;
    int value = 0;
    std::from_chars(parts_.port->data(), parts_.port->data() + parts_.port->size(), value);
    return value;
}

void URLComponents::setPort(std::optional<int> port) {
    if (port && (*port < 0 || *port > 65535)) {
        throw InternalException(kInvalidArgument, "invalid URL port: " + std::to_string(*port));
    }
    // A port can only be written inside an authority, so setting one creates it even when the host
    // is empty; removing one may end it.
    if (port) {
        parts_.port = std::to_string(*port);
        parts_.hasAuthority = true;
    } else {
        parts_.port.reset();
        updateAuthority();
    }
}

std::string URLComponents::path() const { return decoded(parts_.path); }

// Takes plain text, so existing escapes are escaped again: "a%20b" is stored as "a%2520b" and
// path() returns "a%20b".
void URLComponents::setPath(std::string_view path) { parts_.path = percentEncode(path, URLCharacterSet::path); }

void URLComponents::setPercentEncodedPath(std::string_view path) {
    requireValid(path, URLCharacterSet::path, "path");
    parts_.path = std::string(path);
}

std::optional<std::string> URLComponents::query() const {
    if (!parts_.query)
        return std::nullopt;
    return decoded(*parts_.query);
}

void URLComponents::setQuery(std::optional<std::string> query) {
    if (query) {
        parts_.query = percentEncode(*query, URLCharacterSet::query);
    } else {
        parts_.query.reset();
    }
}

void URLComponents::setPercentEncodedQuery(std::optional<std::string> query) {
    if (query)
        requireValid(*query, URLCharacterSet::query, "query");
    parts_.query = std::move(query);
}

std::optional<std::string> URLComponents::fragment() const {
    if (!parts_.fragment)
        return std::nullopt;
    return decoded(*parts_.fragment);
}

void URLComponents::setFragment(std::optional<std::string> fragment) {
    if (fragment) {
        parts_.fragment = percentEncode(*fragment, URLCharacterSet::fragment);
    } else {
        parts_.fragment.reset();
    }
}

// Splits before decoding, so an escaped "%26" or "%3D" stays inside its name or value. "a=b=c&"
// gives (a, "b=c") and then an item with an empty name and no value, because the text after the
// last "&" is a piece too.
std::optional<std::vector<URLQueryItem>> URLComponents::queryItems() const {
    if (!parts_.query)
        return std::nullopt;
    std::vector<URLQueryItem> items;
    std::string_view rest = *parts_.query;
    // Without this return the loop would make one nameless item out of an empty query.
    if (rest.empty())
        return items;
    while (true) {
        const std::size_t amp = rest.find('&');
        const std::string_view piece = rest.substr(0, amp);
        const std::size_t equals = piece.find('=');
        URLQueryItem item{decoded(piece.substr(0, equals)), std::nullopt};
        if (equals != std::string_view::npos)
            item.value = decoded(piece.substr(equals + 1));
        items.push_back(std::move(item));
        if (amp == std::string_view::npos)
            break;
        rest.remove_prefix(amp + 1);
    }
    return items;
}

void URLComponents::setQueryItems(const std::optional<std::vector<URLQueryItem>>& items) {
    if (items) {
        parts_.query = joinItems(*items, true);
    } else {
        parts_.query.reset();
    }
}

void URLComponents::setPercentEncodedQueryItems(const std::optional<std::vector<URLQueryItem>>& items) {
    if (items) {
        parts_.query = joinItems(*items, false);
    } else {
        parts_.query.reset();
    }
}

// Each test below turns down a combination whose text would be read back as different parts.
std::optional<URL> URLComponents::url() const {
    const std::string& path = parts_.path;
    // Host "h" with path "a" would run together as "//ha", a longer host.
    if (parts_.hasAuthority && !path.empty() && path.front() != '/')
        return std::nullopt;
    // The path "//x" would be read as the host "x".
    if (!parts_.hasAuthority && path.starts_with("//"))
        return std::nullopt;
    // "a:b/c" would be read with "a" as its scheme, while "a/b:c" passes because its colon comes
    // after the first slash. A path without a slash is searched whole.
    if (!parts_.scheme && !parts_.hasAuthority && path.substr(0, path.find('/')).find(':') != std::string::npos) {
        return std::nullopt;
    }
    // Every part was checked when it was set, so reading the text back gives
    // the same parts; the parse stays as the final word all the same.
    return URL::fromString(serializeURLParts(parts_));
}

std::optional<std::string> URLComponents::string() const {
    auto made = url();
    if (!made)
        return std::nullopt;
    return made->absoluteString();
}

// Called after a host or port is removed. An empty host does not keep the authority alive by
// itself, but a user, password or port does, even an empty one, since only its presence is tested.
void URLComponents::updateAuthority() {
    parts_.hasAuthority = !parts_.host.empty() || parts_.port || parts_.user || parts_.password;
}

}  // namespace platform
