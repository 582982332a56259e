// The split of URL text into its parts, shared by URL and URLComponents.
// Parts are kept exactly as written (percent-encoded), so writing unchanged
// parts back gives the text that was parsed. Pure functions, safe from any
// thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct URLParts {
    std::optional<std::string> scheme;
    // Whether the text has an authority ("//" after the scheme), even an
    // empty one as in "file:///tmp".
    bool hasAuthority = false;
    std::optional<std::string> user;
    std::optional<std::string> password;
    // As written; an IPv6 literal keeps its brackets here.
    std::string host;
    // The digits after ":" as written; empty when the text has ":" but no
    // digits, nothing when it has no ":".
    std::optional<std::string> port;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;

    bool operator==(const URLParts&) const = default;
};

// The parts of `text`, a URL or a relative reference made of the characters
// URLs allow (RFC 3986): nothing for empty text, for any character outside
// that set (space, quotes, <, >, \, ^, `, {, |, }, control characters, bytes
// above 0x7F), for a "%" without two hex digits, for a second "#", for "[" or
// "]" outside an IP literal host, for a malformed IPv6 literal, for a port
// that is not digits or is above 65535, and for a relative reference whose
// first segment holds ":".
std::optional<URLParts> parseURLParts(std::string_view text);

// The text of `parts`, joined with the delimiters each part needs.
std::string serializeURLParts(const URLParts& parts);

// Whether `text` is a scheme: a letter, then letters, digits, "+", "-", ".".
bool isValidURLScheme(std::string_view text);

// Whether `text` is an IPv6 address in the usual text form ("::1",
// "fe80::1", "::ffff:1.2.3.4"), without brackets or zone.
bool isIPv6Address(std::string_view text);

}  // namespace platform
