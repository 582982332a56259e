/*
 * Percent-escapes, unescapes and checks text for one part of a URL at a time. Encoder and checker
 * share one character table, isAllowedInURL, so whatever percentEncode produces for a set passes
 * isValidPercentEncoded for that set. Everything works byte by byte, so a UTF-8 character outside
 * ASCII becomes one escape per byte: "é" is "%C3%A9".
 */
#include "platform/foundation/URLEncoding.h"

namespace platform {

namespace {

// Plain range tests keep this to ASCII in every locale; bytes of multi-byte characters fail them
// and get escaped.
bool isUnreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

bool isSubDelimiter(char c) {
    switch (c) {
        case '!':
        case '$':
        case '&':
        case '\'':
        case '(':
        case ')':
        case '*':
        case '+':
        case ',':
        case ';':
        case '=':
            return true;
        default:
            return false;
    }
}

// Takes either case; -1 marks a character that is not a hex digit.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}  // namespace

// "%" is in no set: the encoder therefore escapes it, and the checker must handle it before asking
// here.
bool isAllowedInURL(char c, URLCharacterSet set) {
    if (isUnreserved(c))
        return true;
    switch (set) {
        case URLCharacterSet::user:
        case URLCharacterSet::host:
            return isSubDelimiter(c);
        case URLCharacterSet::password:
            // A ":" is allowed here but not in a user, where it would end the name and start the
            // password.
            return isSubDelimiter(c) || c == ':';
        case URLCharacterSet::path:
            return isSubDelimiter(c) || c == ':' || c == '@' || c == '/';
        case URLCharacterSet::query:
        case URLCharacterSet::fragment:
            return isSubDelimiter(c) || c == ':' || c == '@' || c == '/' || c == '?';
        case URLCharacterSet::queryItem:
            return (isSubDelimiter(c) && c != '&' && c != '=') || c == ':' || c == '@' || c == '/' || c == '?';
    }
    return false;
}

std::string percentEncode(std::string_view text, URLCharacterSet set) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (isAllowedInURL(c, set)) {
            out.push_back(c);
        } else {
            // char may be signed, and shifting a negative value would give a negative index. As
            // unsigned, 0xC3 gives 12 and 3, so "C3".
            const auto byte = static_cast<unsigned char>(c);
            out.push_back('%');
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0x0F]);
        }
    }
    return out;
}

std::optional<std::string> percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // Both digits must exist: "%4" has size 2 and fails at i = 0, while "%41" has size 3 and
        // gives 4 * 16 + 1 = 65, "A".
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out.push_back(static_cast<char>(high * 16 + low));
        // Skipping the digits means output is not decoded again: "%2541" gives "%41".
        i += 2;
    }
    return out;
}

// Empty text is valid.
bool isValidPercentEncoded(std::string_view text, URLCharacterSet set) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            if (i + 2 >= text.size() || hexValue(text[i + 1]) < 0 || hexValue(text[i + 2]) < 0)
                return false;
            i += 2;
        } else if (!isAllowedInURL(c, set)) {
            return false;
        }
    }
    return true;
}

}  // namespace platform
