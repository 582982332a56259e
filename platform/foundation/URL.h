// A URL as the platform's URL objects hold one: parsed once from its text,
// immutable afterwards, with accessors for its parts. Only text made of the
// characters URLs allow is a URL (see parseURLParts in URLParser.h): a space
// or any other character that must be escaped makes fromString give nothing.
//
// There are no base URLs here, so every URL is read on its own and
// relativePath() equals path().
//
// A value type; a const URL may be shared between threads.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/URLParser.h"

namespace platform {

// One name=value pair of a URL query. A value is absent ("b" in "a=1&b")
// rather than empty ("c" in "c=").
struct URLQueryItem {
    std::string name;
    std::optional<std::string> value;

    bool operator==(const URLQueryItem&) const = default;
};

class URL {
public:
    // The URL written as `text`, or nothing when `text` is empty or not valid
    // URL text. Relative references ("a/b?c") are URLs without scheme.
    static std::optional<URL> fromString(std::string_view text);

    // A "file://" URL of `path`, made absolute against the current directory
    // first; characters a path may not hold are percent-escaped. Unlike the
    // platform, no "/" is added for directories (the file system is not
    // consulted).
    static URL fileURL(const std::filesystem::path& path);

    // The text of the URL, exactly as written.
    const std::string& absoluteString() const { return text_; }

    // The scheme as written (case kept), "" when the URL has none.
    std::string scheme() const;

    // The host, percent-decoded and without the brackets of an IPv6 literal;
    // nothing when the URL has no authority or its host is empty.
    std::optional<std::string> host() const;

    // The port when one is written ("http://h:8080"); nothing otherwise.
    std::optional<int> port() const;

    // The path, percent-decoded and otherwise as written (a trailing "/" is
    // kept); "" when the URL has none.
    std::string path() const;

    // Equal to path(): without base URLs every URL is absolute to itself.
    std::string relativePath() const { return path(); }

    // The query as written (percent escapes kept) without the "?"; "" for a
    // URL ending in "?", nothing when it has no "?".
    std::optional<std::string> query() const;

    // The fragment as written (percent escapes kept) without the "#".
    std::optional<std::string> fragment() const;

    // User and password of the authority, percent-decoded.
    std::optional<std::string> user() const;
    std::optional<std::string> password() const;

    // Whether the scheme is "file" in any case.
    bool isFileURL() const;

    // The decoded path as a file system path (meaningful for file URLs).
    std::filesystem::path filePath() const;

    // "scheme://host" with ":port" when a port is written, the host as
    // written (IPv6 literals keep their brackets). "scheme://" alone when the
    // URL has no host. Query, fragment, user and password are dropped.
    std::string origin() const;

    // A URL whose path has `component` appended after exactly one "/"
    // (a leading "/" of the component and a trailing one of the path are not
    // doubled). The component is percent-escaped for a path, so "?", "#",
    // "%" and spaces are escaped while "/" inside it separates segments.
    // Query and fragment are kept.
    URL appendingPathComponent(std::string_view component) const;

    // The path's segments, each percent-decoded after splitting (so an
    // escaped "%2F" stays inside its segment); an absolute path starts with
    // "/"; empty segments are skipped. "https://h/a/b/" gives {"/", "a", "b"}.
    std::vector<std::string> pathComponents() const;

    // The last of pathComponents(), "" when there is none.
    std::string lastPathComponent() const;

    // The parts as written, for URLComponents.
    const URLParts& parts() const { return parts_; }

    bool operator==(const URL& other) const { return text_ == other.text_; }

private:
    URL(std::string text, URLParts parts) : text_(std::move(text)), parts_(std::move(parts)) {}

    std::string text_;
    URLParts parts_;
};

}  // namespace platform
