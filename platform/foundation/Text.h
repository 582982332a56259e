// Text the way the platform's strings behave, on UTF-8 std::string.
//
// Strings stay UTF-8 in memory, but every length, index and range here counts
// UTF-16 code units, because that is what the library's logic counts: a text
// field's should-change hook gets a UTF-16 range, masks insert at UTF-16
// positions and maximum lengths are UTF-16 lengths. "€" is 1 unit, "😀" is 2.
//
// Invalid UTF-8 never throws: each maximal ill-formed subsequence reads as
// one U+FFFD REPLACEMENT CHARACTER, so it counts as 1 unit and comes back as
// U+FFFD from every function that rebuilds text.
//
// Every function is pure and may be called from any thread.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A span of UTF-16 code units: the platform's (location, length) pair.
struct Range {
    // The location of "no such range" (a failed search, a group that did not
    // take part in a match), the same value the platform uses.
    static constexpr std::size_t notFound = static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max());

    std::size_t location = 0;
    std::size_t length = 0;

    // One past the last unit. REQUIRES: location != notFound.
    constexpr std::size_t end() const { return location + length; }
    constexpr bool found() const { return location != notFound; }

    bool operator==(const Range&) const = default;
};

namespace text {

// Conversions. Invalid input (ill-formed UTF-8, lone surrogates) becomes
// U+FFFD; they never throw.
std::u16string toUTF16(std::string_view utf8);
std::string toUTF8(std::u16string_view utf16);

// The number of UTF-16 code units of `s` (U+FFFD counted for ill-formed
// bytes).
std::size_t length16(std::string_view s);

// The UTF-16 unit at `index`, which can be either half of a surrogate pair,
// as the platform answers. Out of range → 0 (the platform would raise).
char16_t characterAt16(std::string_view s, std::size_t index);

// The units of `range`, clamped to the string (a location past the end gives
// ""). A range edge that falls between the two halves of a surrogate pair is
// moved inward, so the character is left out whole: the result never holds a
// half pair and is never longer than `range.length` units.
std::string substring16(std::string_view s, Range range);

// What a text field holds after its should-change hook allowed replacing
// `range` with `replacement`. The range is clamped to the string (a location
// past the end appends). An edge between the two halves of a surrogate pair
// is moved outward, so the whole character is replaced (deleting half an
// emoji deletes the emoji); an empty range inside a pair inserts after it.
std::string replacing16(std::string_view s, Range range, std::string_view replacement);

// `s` without leading and trailing whitespace and newlines: Unicode space,
// line and paragraph separators (Z*), U+0009–U+000D and U+0085.
std::string trimmed(std::string_view s);
// `s` without Unicode space separators (Zs) and tabs at either end; line
// breaks and the other control characters stay.
std::string trimmedSpacesAndTabs(std::string_view s);

// The Unicode decimal digits (Nd: "0"-"9", "\u0661", "\uFF11", ...) of `s`,
// in order, as they are written; everything else dropped.
std::string decimalDigits(std::string_view s);

// Full Unicode case mapping, the same in every locale (no Turkish dotless i).
std::string lowercased(std::string_view s);
std::string uppercased(std::string_view s);

// Literal comparisons of the bytes. As the platform answers, an empty
// `prefix`, `suffix` or `needle` gives false.
bool hasPrefix(std::string_view s, std::string_view prefix);
bool hasSuffix(std::string_view s, std::string_view suffix);
bool contains(std::string_view s, std::string_view needle);

// The pieces of `s` between occurrences of `separator`, empty pieces kept:
// "a,,b" → {"a", "", "b"}, "" → {""}. An empty separator gives {s}.
std::vector<std::string> components(std::string_view s, std::string_view separator);

// `s` with every non-overlapping occurrence of `of`, left to right, replaced
// by `with`. An empty `of` leaves `s` unchanged.
std::string replacingOccurrences(std::string_view s, std::string_view of, std::string_view with);

// True when `s` is non-empty and made only of the ASCII digits 0-9 (other
// scripts' digits, signs and spaces give false).
bool isDigits(std::string_view s);

// Fills a text that was written as a format with `args`, WITHOUT printf: the
// format may come from the server and is never interpreted beyond this.
// Each "%@", "%d", "%i", "%u" (with an optional length modifier such as "l",
// "ll", "q", "z": "%ld", "%lu") takes the next argument's text; "%1$@"-style
// placeholders take the numbered argument without moving the sequence;
// "%%" is a "%". A placeholder without an argument becomes "", extra
// arguments are ignored, and anything else after a "%" ("%s", "%n", "%x",
// a trailing "%") is copied as it stands.
std::string formatPlaceholders(std::string_view format, const std::vector<std::string>& args);

// The stricter form for texts downloaded from the content host and shown on
// a screen: only "%@" is a placeholder, taking the next argument's text in
// order, and "%%" is one "%". Everything else after a "%" ("%d", "%1$@",
// "%s", "%n", a trailing "%") is copied as it stands. A "%@" without an
// argument becomes "", surplus arguments are ignored, and arguments are
// never expanded again.
std::string formatObjectPlaceholders(std::string_view format, const std::vector<std::string>& args);

}  // namespace text
}  // namespace platform
