/*
 * Splits a raw request target into a path, a raw query and decoded query items. setTarget cuts at
 * the separators first and then passes each piece through percentDecoded, which asks hexValue
 * whether a '%' really starts an escape. Because of that order, an encoded '&' or '=' inside an
 * item stays part of its text.
 */
#include "sandbox/Request.h"

#include <algorithm>

namespace sandbox {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

std::string percentDecoded(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            // "%2F" gives 2 * 16 + 15 = 47, which is '/'.
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

void Request::setTarget(std::string rawTarget) {
    target = std::move(rawTarget);
    const std::size_t mark = target.find('?');
    path = percentDecoded(std::string_view(target).substr(0, mark), false);
    query = mark == std::string::npos ? std::string() : target.substr(mark + 1);
    params.clear();
    std::size_t start = 0;
    while (start < query.size()) {
        // After the last '&', find gives npos; clamping it to the size ends the final item there
        // and lets start step past the end.
        const std::size_t end = std::min(query.find('&', start), query.size());
        const std::string_view item = std::string_view(query).substr(start, end - start);
        if (!item.empty()) {
            const std::size_t equals = item.find('=');
            params.emplace(
                percentDecoded(item.substr(0, equals), true),
                equals == std::string_view::npos ? std::string() : percentDecoded(item.substr(equals + 1), true));
        }
        start = end + 1;
    }
}

}  // namespace sandbox
