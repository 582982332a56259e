/*
 * Stores the header fields under one canonical spelling and works out the typed answers from that
 * map on request. The constructor and the lookup both pass names through canonicalHeaderName(),
 * which is what makes lookups ignore case. Media type, charset and length are parsed anew at each
 * call.
 */
#include "platform/net/HTTPURLResponse.h"

#include <cctype>
#include <cstdlib>

#include "platform/net/HeaderNames.h"

namespace platform {

namespace {

std::string lowered(std::string text) {
    for (char& c : text) {
        // std::tolower is undefined for negative values other than EOF, so a char above 127 must
        // first become unsigned.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

std::string trimmed(std::string_view text) {
    auto begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos) {
        return {};
    }
    auto end = text.find_last_not_of(" \t");
    return std::string(text.substr(begin, end - begin + 1));
}

}  // namespace

std::string HTTPURLResponse::canonicalHeaderName(const std::string& name) {
    std::string result = name;
    bool startOfWord = true;
    for (char& c : result) {
        auto byte = static_cast<unsigned char>(c);
        c = static_cast<char>(startOfWord ? std::toupper(byte) : std::tolower(byte));
        // Only a dash starts a new word: "content_type" gives "Content_type".
        startOfWord = c == '-';
    }
    return result;
}

HTTPURLResponse::HTTPURLResponse(URL url, std::int64_t statusCode,
                                 const std::vector<std::pair<std::string, std::string>>& headerFields)
    : url_(std::move(url)), statusCode_(statusCode) {
    for (const auto& [name, value] : headerFields) {
        // try_emplace leaves an existing entry untouched, so a repeated name is appended to it in
        // the order received: "a" then "b" reads "a, b".
        auto [entry, inserted] = headers_.try_emplace(canonicalHeaderName(name), value);
        if (!inserted) {
            entry->second += ", ";
            entry->second += value;
        }
    }
}

std::optional<std::string> HTTPURLResponse::valueForHTTPHeaderField(const std::string& field) const {
    auto found = headers_.find(canonicalHeaderName(field));
    if (found == headers_.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<std::string> HTTPURLResponse::MIMEType() const {
    auto contentType = valueForHTTPHeaderField("Content-Type");
    if (!contentType) {
        return std::nullopt;
    }
    // Without a semicolon find() gives npos and substr() takes the whole value. "Text/HTML;
    // charset=UTF-8" ends up as "text/html".
    std::string type = trimmed(std::string_view(*contentType).substr(0, contentType->find(';')));
    if (type.empty()) {
        return std::nullopt;
    }
    return lowered(type);
}

std::optional<std::string> HTTPURLResponse::textEncodingName() const {
    auto contentType = valueForHTTPHeaderField("Content-Type");
    if (!contentType) {
        return std::nullopt;
    }
    std::string_view rest(*contentType);
    // Each pass drops everything up to the next semicolon, so the media type itself is never taken
    // for a parameter and the loop ends when no semicolon is left.
    while (true) {
        auto semicolon = rest.find(';');
        if (semicolon == std::string_view::npos) {
            return std::nullopt;
        }
        rest = rest.substr(semicolon + 1);
        std::string_view parameter = rest.substr(0, rest.find(';'));
        auto equals = parameter.find('=');
        if (equals != std::string_view::npos &&
            net_detail::headerNamesEqual(trimmed(parameter.substr(0, equals)), "charset")) {
            std::string value = trimmed(parameter.substr(equals + 1));
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                value = value.substr(1, value.size() - 2);
            }
            // The first charset parameter decides: an empty one gives nothing, and later ones are
            // not looked at.
            if (value.empty()) {
                return std::nullopt;
            }
            return lowered(value);
        }
    }
}

std::int64_t HTTPURLResponse::expectedContentLength() const {
    auto length = valueForHTTPHeaderField("Content-Length");
    if (!length || length->empty()) {
        return -1;
    }
    char* end = nullptr;
    long long value = std::strtoll(length->c_str(), &end, 10);
    // The whole text must be a number: "12abc" gives -1, and so does a repeated field joined as
    // "5, 5".
    if (end == nullptr || *end != '\0' || value < 0) {
        return -1;
    }
    return value;
}

}  // namespace platform
