// The parts of a URL, readable and writable one by one, as the platform's URL
// components objects offer them: decoded getters and setters that escape what
// a part may not hold, "percentEncoded" forms that take and give the text as
// written, and the query as a list of name/value items.
//
// What setters escape (URLEncoding.h has the sets): host, path, query and
// fragment escape every character outside their set, "%" included. Query
// items escape "&" and "=" as well, in names and values; "+", "/" and "?"
// stay unescaped as the platform leaves them (a server that reads "+" as a
// space will misread a "+" in a value: escape it yourself and use
// setPercentEncodedQueryItems when that matters). Reading never turns "+"
// into a space.
//
// Setters given text that is not valid for their part (a scheme that is not
// a scheme, percent-encoded text with characters its part may not hold, a
// negative port) throw InternalException: that is caller misuse.
//
// A value type; not synchronized: one thread at a time may change an object.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/URL.h"
#include "platform/foundation/URLParser.h"

namespace platform {

class URLComponents {
public:
    // Components with no parts; url() then is nothing (empty text is no URL).
    URLComponents() = default;

    // The components of `text`; nothing when it is not valid URL text.
    static std::optional<URLComponents> fromString(std::string_view text);

    explicit URLComponents(const URL& url) : parts_(url.parts()) {}

    // The scheme as written; nothing when there is none.
    std::optional<std::string> scheme() const { return parts_.scheme; }
    // REQUIRES: `scheme` is nothing or a letter followed by letters, digits,
    // "+", "-", ".".
    void setScheme(std::optional<std::string> scheme);

    // The decoded host, IPv6 literals without brackets; "" for an authority
    // without host ("file:///x"); nothing without authority.
    std::optional<std::string> host() const;
    // Escapes the host; text holding ":" that is an IPv6 address (with an
    // optional "%zone") is written in brackets. Nothing removes the host,
    // and the authority when it has no user, password or port.
    void setHost(std::optional<std::string> host);

    std::optional<int> port() const;
    // REQUIRES: 0 <= port <= 65535.
    void setPort(std::optional<int> port);

    // The decoded path; "" when there is none.
    std::string path() const;
    void setPath(std::string_view path);
    const std::string& percentEncodedPath() const { return parts_.path; }
    // REQUIRES: only path characters and well-formed escapes.
    void setPercentEncodedPath(std::string_view path);

    // The decoded query; nothing when there is no "?".
    std::optional<std::string> query() const;
    void setQuery(std::optional<std::string> query);
    const std::optional<std::string>& percentEncodedQuery() const { return parts_.query; }
    // REQUIRES: nothing, or only query characters and well-formed escapes.
    void setPercentEncodedQuery(std::optional<std::string> query);

    // The decoded fragment; nothing when there is no "#".
    std::optional<std::string> fragment() const;
    void setFragment(std::optional<std::string> fragment);

    // The query split at "&", each piece at its first "=", names and values
    // percent-decoded: "a=1&b&c=" gives (a, "1"), (b, nothing), (c, "").
    // An empty query gives no items; an empty piece ("a&&b") gives an item
    // with an empty name and no value. Nothing when there is no query.
    std::optional<std::vector<URLQueryItem>> queryItems() const;
    // Replaces the query with `items` joined by "&", each name and value
    // escaped for a query item (see above). An empty list leaves a bare "?";
    // nothing removes the query.
    void setQueryItems(const std::optional<std::vector<URLQueryItem>>& items);
    // As setQueryItems, with names and values taken as already escaped.
    // REQUIRES: names and values hold only query-item characters and
    // well-formed escapes (no raw "&" or "=").
    void setPercentEncodedQueryItems(const std::optional<std::vector<URLQueryItem>>& items);

    // The URL of the components; nothing when they do not make one: empty
    // components, an authority with a path not starting with "/", a path
    // starting with "//" without authority, or a first path segment holding
    // ":" without scheme.
    std::optional<URL> url() const;
    // The text of url(); nothing when url() is nothing.
    std::optional<std::string> string() const;

private:
    explicit URLComponents(URLParts parts) : parts_(std::move(parts)) {}
    void updateAuthority();

    URLParts parts_;
};

}  // namespace platform
