/*
 * Text operations on UTF-8 strings, with positions counted in UTF-16 units. The range, trimming
 * and case functions convert to UTF-16, work on units and convert back, and the two
 * nextCodePoint() overloads turn ill-formed input into U+FFFD on the way. Searching, splitting and
 * placeholder filling work on the bytes directly and leave them as they are. ICU supplies
 * character categories and case mapping.
 */
#include "platform/foundation/Text.h"

#include <algorithm>
#include <cstdint>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace platform::text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// A code point above U+FFFF is stored as a lead unit and then a trail unit. The two ranges do not
// overlap, so a single unit tells which half it is.
bool isLead(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isTrail(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Decodes the code point at `i` and advances past it. Ill-formed input gives
// U+FFFD for each maximal subpart (the longest prefix of a well-formed
// sequence), the substitution Unicode recommends and ICU applies.
char32_t nextCodePoint(std::string_view s, std::size_t& i) {
    // Plain char may be signed, which would make bytes from 0x80 up negative and break the
    // comparisons below.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    // Read without a bounds check, so `i` must be inside `s`. At least this byte is consumed,
    // which guarantees that callers' loops end.
    const unsigned char lead = byte(i++);
    if (lead < 0x80) {
        return lead;
    }
    int trailCount;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    char32_t cp;
    // 0xC0 and 0xC1 could only start overlong forms of ASCII, so they fall through to the
    // replacement, as do stray continuation bytes and leads above 0xF4.
    if (lead >= 0xC2 && lead <= 0xDF) {
        trailCount = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trailCount = 2;
        cp = lead & 0x0F;
        // A second byte below 0xA0 would encode a value under U+0800, which has a shorter form;
        // 0x90 after 0xF0 does the same for values under U+10000.
        if (lead == 0xE0) {
            low = 0xA0;
        } else if (lead == 0xED) {
            high = 0x9F;  // no encoded surrogates
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trailCount = 3;
        cp = lead & 0x07;
        if (lead == 0xF0) {
            low = 0x90;
        } else if (lead == 0xF4) {
            high = 0x8F;  // nothing above U+10FFFF
        }
    } else {
        return kReplacement;
    }
    for (int k = 0; k < trailCount; ++k) {
        // The byte that does not fit is left unread, since it may start the next character: E2 82
        // 41 gives U+FFFD and then "A".
        if (i >= s.size() || byte(i) < low || byte(i) > high) {
            return kReplacement;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (byte(i) & 0x3F);
        ++i;
        // The narrowed limits apply to the second byte alone; later bytes have the full range.
        low = 0x80;
        high = 0xBF;
    }
    return cp;
}

void appendUTF16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        // U+1F600 leaves 0xF600; its upper bits 0x3D give the lead D83D and its lower ten bits
        // 0x200 give the trail DE00.
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

void appendUTF8(std::string& out, char32_t cp) {
    const auto put = [&](char32_t v) { out.push_back(static_cast<char>(v)); };
    // The limits are where 7, 11 and 16 payload bits run out. U+00E9 takes two bytes: C0 | 3 gives
    // C3, and 80 | 29 gives A9.
    if (cp < 0x80) {
        put(cp);
    } else if (cp < 0x800) {
        put(0xC0 | (cp >> 6));
        put(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        put(0xE0 | (cp >> 12));
        put(0x80 | ((cp >> 6) & 0x3F));
        put(0x80 | (cp & 0x3F));
    } else {
        put(0xF0 | (cp >> 18));
        put(0x80 | ((cp >> 12) & 0x3F));
        put(0x80 | ((cp >> 6) & 0x3F));
        put(0x80 | (cp & 0x3F));
    }
}

// Decodes the code point at `i` of UTF-16 text and advances past it; a lone
// surrogate reads as U+FFFD.
char32_t nextCodePoint(std::u16string_view u, std::size_t& i) {
    const char16_t unit = u[i++];
    // A trail is consumed only directly after a lead. After a lone lead the next unit stays unread
    // and is decoded by itself.
    if (isLead(unit) && i < u.size() && isTrail(u[i])) {
        const char16_t trail = u[i++];
        return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (static_cast<char32_t>(trail) - 0xDC00);
    }
    if (isLead(unit) || isTrail(unit)) {
        return kReplacement;
    }
    return unit;
}

// True when `index` sits between the two halves of a surrogate pair.
bool splitsPair(std::u16string_view u, std::size_t index) {
    return index > 0 && index < u.size() && isLead(u[index - 1]) && isTrail(u[index]);
}

// `range` clamped to a string of `size` units, as [start, end).
std::pair<std::size_t, std::size_t> clamp(Range range, std::size_t size) {
    const std::size_t start = std::min(range.location, size);
    // Comparing with the space left avoids overflow in location + length: location 3 with the
    // largest possible length in 5 units gives [3, 5). A location past the end gives an empty
    // range at the end.
    const std::size_t end = range.length > size - start ? size : start + range.length;
    return {start, end};
}

bool isWhitespaceOrNewline(char32_t cp) {
    // These are control characters to Unicode, so the category test below would miss them.
    if ((cp >= 0x09 && cp <= 0x0D) || cp == 0x85) {
        return true;
    }
    const auto type = u_charType(static_cast<UChar32>(cp));
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

// The result can differ in length from the input: uppercasing "ß" gives "SS". Ranges measured
// before the mapping may not fit afterwards.
std::string caseMapped(std::string_view s, bool upper) {
    const std::u16string u = toUTF16(s);
    icu::UnicodeString us(u.data(), static_cast<int32_t>(u.size()));
    // The root locale: the same mapping whatever the user's language.
    if (upper) {
        us.toUpper(icu::Locale::getRoot());
    } else {
        us.toLower(icu::Locale::getRoot());
    }
    return toUTF8(std::u16string_view(us.getBuffer(), static_cast<std::size_t>(us.length())));
}

}  // namespace

std::u16string toUTF16(std::string_view utf8) {
    std::u16string out;
    // The byte count is an upper bound: no sequence yields more UTF-16 units than it has bytes,
    // and a bad one yields one unit.
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        appendUTF16(out, nextCodePoint(utf8, i));
    }
    return out;
}

std::string toUTF8(std::u16string_view utf16) {
    std::string out;
    // A lower bound only; text outside ASCII needs more bytes and makes the string grow.
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size();) {
        appendUTF8(out, nextCodePoint(utf16, i));
    }
    return out;
}

std::size_t length16(std::string_view s) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < s.size();) {
        // Counts exactly what toUTF16() would produce, U+FFFD for bad bytes included, without
        // building the string.
        units += nextCodePoint(s, i) >= 0x10000 ? 2 : 1;
    }
    return units;
}

char16_t characterAt16(std::string_view s, std::size_t index) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < s.size();) {
        std::u16string cp;
        appendUTF16(cp, nextCodePoint(s, i));
        // The answer may be half of a pair: in "a😀", index 1 gives D83D and index 2 gives DE00. An
        // index past the end gives 0, the same as a NUL character in the text.
        if (index < units + cp.size()) {
            return cp[index - units];
        }
        units += cp.size();
    }
    return 0;
}

std::string substring16(std::string_view s, Range range) {
    const std::u16string u = toUTF16(s);
    auto [start, end] = clamp(range, u.size());
    // Both ends move inward, so a pair that is only half covered is left out: in "a😀b", location 2
    // with length 2 gives "b".
    if (splitsPair(u, start)) {
        ++start;
    }
    if (splitsPair(u, end)) {
        --end;
    }
    // An empty range in the middle of a pair moves the ends past each other, start to 3 and end to
    // 1 in "a😀b", so `end` may be below `start` here.
    if (end <= start) {
        return {};
    }
    return toUTF8(std::u16string_view(u).substr(start, end - start));
}

std::string replacing16(std::string_view s, Range range, std::string_view replacement) {
    const std::u16string u = toUTF16(s);
    auto [start, end] = clamp(range, u.size());
    // An empty range is an insertion; inside a pair it moves behind the pair, so no character is
    // lost.
    if (start == end) {
        if (splitsPair(u, start)) {
            start = end = start + 1;
        }
    } else {
        // Here the ends move outward, unlike in substring16(): a pair touched by the range is
        // replaced whole. In "a😀b", location 2 with length 1 removes the emoji.
        if (splitsPair(u, start)) {
            --start;
        }
        if (splitsPair(u, end)) {
            ++end;
        }
    }
    const std::u16string_view view(u);
    // The trip through UTF-16 gives ill-formed bytes in the replacement the same U+FFFD treatment
    // as the text around it.
    return toUTF8(view.substr(0, start)) + toUTF8(toUTF16(replacement)) + toUTF8(view.substr(end));
}

namespace {

// `s` without the code points `strip` accepts at either end.
template <typename Predicate>
std::string trimmedWhere(std::string_view s, Predicate strip) {
    const std::u16string u = toUTF16(s);
    std::size_t start = 0;
    while (start < u.size()) {
        // Decoding advances a copy, so `start` moves only past code points that are to be
        // stripped.
        std::size_t next = start;
        if (!strip(nextCodePoint(u, next))) {
            break;
        }
        start = next;
    }
    std::size_t end = u.size();
    while (end > start) {
        std::size_t before = end - 1;
        // Going backwards, a trail unit must be joined with its lead before decoding, or it would
        // read as U+FFFD. The check against `start` keeps the step inside the part that is left.
        if (isTrail(u[before]) && before > start && isLead(u[before - 1])) {
            --before;
        }
        std::size_t probe = before;
        if (!strip(nextCodePoint(u, probe))) {
            break;
        }
        end = before;
    }
    return toUTF8(std::u16string_view(u).substr(start, end - start));
}

}  // namespace

std::string trimmed(std::string_view s) { return trimmedWhere(s, isWhitespaceOrNewline); }

std::string trimmedSpacesAndTabs(std::string_view s) {
    // A line break is not accepted and so ends the trimming: a space, "a", a newline and a space
    // become "a" and the newline.
    return trimmedWhere(
        s, [](char32_t cp) { return cp == U'\t' || u_charType(static_cast<UChar32>(cp)) == U_SPACE_SEPARATOR; });
}

std::string decimalDigits(std::string_view s) {
    std::string digits;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t start = i;
        // Accepts decimal digits of every script and copies their original bytes, so the result
        // may hold digits that isDigits(), which takes ASCII alone, refuses.
        if (u_charType(static_cast<UChar32>(nextCodePoint(s, i))) == U_DECIMAL_DIGIT_NUMBER) {
            digits.append(s.substr(start, i - start));
        }
    }
    return digits;
}

std::string lowercased(std::string_view s) { return caseMapped(s, false); }
std::string uppercased(std::string_view s) { return caseMapped(s, true); }

// An empty prefix answers false, where starts_with() would answer true; the two functions below
// treat empty arguments alike. The comparison is by bytes, so differently composed forms of one
// letter do not match.
bool hasPrefix(std::string_view s, std::string_view prefix) { return !prefix.empty() && s.starts_with(prefix); }
bool hasSuffix(std::string_view s, std::string_view suffix) { return !suffix.empty() && s.ends_with(suffix); }
bool contains(std::string_view s, std::string_view needle) {
    return !needle.empty() && s.find(needle) != std::string_view::npos;
}

std::vector<std::string> components(std::string_view s, std::string_view separator) {
    if (separator.empty()) {
        return {std::string(s)};
    }
    std::vector<std::string> pieces;
    std::size_t from = 0;
    // Neighbouring separators give empty pieces: "a,,b" split at "," gives "a", "" and "b". There
    // is one piece more than separators, so empty text gives one empty piece.
    for (std::size_t at; (at = s.find(separator, from)) != std::string_view::npos; from = at + separator.size()) {
        pieces.emplace_back(s.substr(from, at - from));
    }
    pieces.emplace_back(s.substr(from));
    return pieces;
}

std::string replacingOccurrences(std::string_view s, std::string_view of, std::string_view with) {
    if (of.empty()) {
        return std::string(s);
    }
    std::string out;
    std::size_t from = 0;
    // The search resumes behind the occurrence in `s`, so inserted text is not searched again:
    // replacing "aa" by "b" in "aaa" gives "ba".
    for (std::size_t at; (at = s.find(of, from)) != std::string_view::npos; from = at + of.size()) {
        out.append(s.substr(from, at - from));
        out.append(with);
    }
    out.append(s.substr(from));
    return out;
}

bool isDigits(std::string_view s) {
    // all_of() holds for an empty range, so empty text is ruled out separately.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

namespace {

// `format` copied with "%%" as one "%"; every other "%" goes to
// `placeholder(percent, out)`, which appends what stands for it and answers
// the index after it.
template <typename Placeholder>
std::string scannedFormat(std::string_view format, Placeholder placeholder) {
    std::string out;
    out.reserve(format.size());
    std::size_t i = 0;
    while (i < format.size()) {
        const std::size_t percent = format.find('%', i);
        if (percent == std::string_view::npos) {
            out.append(format.substr(i));
            break;
        }
        out.append(format.substr(i, percent - i));
        // The doubled sign is taken before any placeholder is tried, so "%%@" comes out as "%@"
        // and uses no argument.
        if (percent + 1 < format.size() && format[percent + 1] == '%') {
            out.push_back('%');
            i = percent + 2;
        } else {
            // The returned index must lie beyond `percent`, or the loop would not advance. Text
            // appended by the callback goes straight to the output and is not scanned for further
            // placeholders.
            i = placeholder(percent, out);
        }
    }
    return out;
}

}  // namespace

std::string formatObjectPlaceholders(std::string_view format, const std::vector<std::string>& args) {
    std::size_t nextArg = 0;
    return scannedFormat(format, [&](std::size_t percent, std::string& out) {
        if (percent + 1 < format.size() && format[percent + 1] == '@') {
            // With too few arguments the placeholder vanishes: "%@-%@" with the single argument
            // "x" gives "x-".
            if (nextArg < args.size()) {
                out.append(args[nextArg++]);
            }
            return percent + 2;
        }
        out.push_back('%');  // not a placeholder: copied as it stands
        return percent + 1;
    });
}

std::string formatPlaceholders(std::string_view format, const std::vector<std::string>& args) {
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t nextArg = 0;
    return scannedFormat(format, [&](std::size_t percent, std::string& out) {
        std::size_t p = percent + 1;
        // Optional "n$" position.
        std::size_t position = 0;
        std::size_t q = p;
        // At most four digits are read, which keeps `position` at 9999 or less. A longer number is
        // not followed by "$" at this point, so it is no position.
        while (q < format.size() && isDigit(format[q]) && q - p < 4) {
            position = position * 10 + static_cast<std::size_t>(format[q] - '0');
            ++q;
        }
        const bool positional = q > p && q < format.size() && format[q] == '$';
        // Digits without "$" are not skipped, so "%5d" fails the conversion test below and is
        // copied unchanged.
        if (positional) {
            p = q + 1;
        }
        // Optional length modifier.
        for (std::string_view modifier : {"ll", "hh", "l", "h", "q", "z", "j", "t"}) {
            // Two-letter modifiers are tried before their one-letter forms; otherwise "%lld" would
            // lose one "l" and stop at the other.
            if (format.substr(p).starts_with(modifier)) {
                p += modifier.size();
                break;
            }
        }
        // The letter only decides whether this is a placeholder; the argument is inserted as given
        // for each of the four.
        const bool conversion = p < format.size() && std::string_view("@diu").find(format[p]) != std::string_view::npos;
        if (!conversion) {
            out.push_back('%');  // not a placeholder: copied as it stands
            return percent + 1;
        }
        if (positional) {
            // Positions count from 1 and leave `nextArg` alone: "%2$@ %@" with "a" and "b" gives
            // "b a". Position 0 or one past the last argument inserts nothing.
            if (position >= 1 && position <= args.size()) {
                out.append(args[position - 1]);
            }
        } else if (nextArg < args.size()) {
            out.append(args[nextArg++]);
        }
        return p + 1;
    });
}

}  // namespace platform::text
