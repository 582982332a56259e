/*
 * Pins down the text helpers, which take and return UTF-8 strings but measure positions and
 * lengths in UTF-16 units. Much of the difficulty is in the mismatch: one emoji is four bytes, one
 * character and two units, so an index can land in its middle. The tests run mostly as tables of
 * input and expected output, covering index-based editing first, then trimming, case mapping,
 * searching, splitting and placeholder formatting. They also fix the results for ill-formed bytes,
 * out-of-range positions, empty search strings and missing arguments.
 */
#include "platform/foundation/Text.h"

#include <gtest/gtest.h>

#include "platform/foundation/Locale.h"

namespace {

using platform::Range;
using namespace platform::text;

// "a", U+1F600 (2 units), "b": the pair sits at units 1 and 2.
const std::string kEmojiText =
    "a\xF0\x9F\x98\x80"
    "b";
const std::string kEmoji = "\xF0\x9F\x98\x80";
// U+FFFD takes three bytes in UTF-8 but one unit in UTF-16.
const std::string kFFFD = "\xEF\xBF\xBD";

TEST(TextTest, LengthCountsUTF16Units) {
    const struct {
        std::string text;
        std::size_t units;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {"\xE2\x82\xAC", 1},  // €
        {kEmoji, 2},          // 😀
        {"\xC3\xA9", 1},      // precomposed é
        {"e\xCC\x81", 2},     // e + combining acute
        {kEmojiText, 4},
        {"\xF0\x9F\x87\xA6\xF0\x9F\x87\xAA", 4},  // flag: two regional indicators
    };
    for (const auto& c : cases) {
        EXPECT_EQ(length16(c.text), c.units) << c.text;
        // The direct count must agree with a real conversion, or indexes computed from one would
        // be wrong for the other.
        EXPECT_EQ(toUTF16(c.text).size(), c.units) << c.text;
        EXPECT_EQ(toUTF8(toUTF16(c.text)), c.text);
    }
}

// An ill-formed run yields one U+FFFD for each maximal part that could have begun a valid
// sequence. E2 82 is a good start cut short, so it gives one. ED cannot be followed by A0, so ED,
// A0 and 80 are each replaced separately and give three.
TEST(TextTest, InvalidUTF8BecomesReplacementCharacters) {
    const struct {
        std::string input;
        std::string expected;
    } cases[] = {
        {"\xFF", kFFFD},
        {"a\xC3", "a" + kFFFD},  // truncated 2-byte sequence
        {"\xE2\x82"
         "x",
         kFFFD + "x"},                                        // truncated 3-byte: one maximal subpart
        {"\xED\xA0\x80", kFFFD + kFFFD + kFFFD},              // encoded surrogate
        {"\xC0\xAF", kFFFD + kFFFD},                          // overlong
        {"\xF4\x90\x80\x80", kFFFD + kFFFD + kFFFD + kFFFD},  // above U+10FFFF
        {std::string("a\0b", 3), std::string("a\0b", 3)},     // NUL is a character
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toUTF8(toUTF16(c.input)), c.expected);
        // Counting has to see the same replacements as converting: ED A0 80 counts as three units,
        // not as one surrogate.
        EXPECT_EQ(length16(c.input), length16(c.expected));
        // A length of 100 is beyond the end of each input, so this reads the whole string and
        // shows that taking a substring also repairs ill-formed bytes.
        EXPECT_EQ(substring16(c.input, {0, 100}), c.expected);
    }
    // Lone surrogates on the way back.
    EXPECT_EQ(toUTF8(std::u16string{u'x', char16_t(0xD83D)}), "x" + kFFFD);
    // A low surrogate with no high one before it is replaced by itself; the "y" after it is kept.
    EXPECT_EQ(toUTF8(std::u16string{char16_t(0xDE00), u'y'}), kFFFD + "y");
}

TEST(TextTest, CharacterAtReturnsUnitsOfPairs) {
    EXPECT_EQ(characterAt16(kEmojiText, 0), u'a');
    EXPECT_EQ(characterAt16(kEmojiText, 1), char16_t(0xD83D));
    EXPECT_EQ(characterAt16(kEmojiText, 2), char16_t(0xDE00));
    EXPECT_EQ(characterAt16(kEmojiText, 3), u'b');
    // Index 4 equals the length, so there is no unit to return and the answer is 0. Callers cannot
    // tell this from a real NUL by the value alone.
    EXPECT_EQ(characterAt16(kEmojiText, 4), 0);
}

// The range is first clamped to the text, then shrunk so that both ends fall on character
// boundaries. {2, 2} covers units 2 and 3; unit 2 is the second half of the emoji, so the start
// moves to 3 and "b" is left. notFound as a location gives an empty result, and as a length it
// reads to the end.
TEST(TextTest, SubstringClampsAndNeverSplitsAPair) {
    const struct {
        Range range;
        std::string expected;
    } cases[] = {
        {{0, 4}, kEmojiText},
        {{1, 2}, kEmoji},
        {{0, 2}, "a"},  // end inside the pair: the emoji is left out
        {{2, 2}, "b"},  // start inside the pair
        {{2, 0}, ""},
        {{0, 1000}, kEmojiText},
        {{3, 1000}, "b"},
        {{4, 1}, ""},
        {{10, 1}, ""},
        {{Range::notFound, 0}, ""},
        {{1, Range::notFound}, kEmoji + "b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(substring16(kEmojiText, c.range), c.expected) << c.range.location << "," << c.range.length;
    }
}

// Where taking a substring shrinks a range that cuts a pair, replacing widens it, so that no half
// character is left behind. {2, 1} and {1, 1} both grow to {1, 2}. An empty range has nothing to
// widen, so {2, 0} moves to unit 3 and inserts there. A location past the end is clamped to the
// length: {10, 3} on "ab" becomes an insertion at 2.
TEST(TextTest, ReplacingActsLikeATextFieldEdit) {
    const struct {
        std::string text;
        Range range;
        std::string replacement;
        std::string expected;
    } cases[] = {
        {"1234", {4, 0}, "5", "12345"},  // typing at the end
        {"1234", {3, 1}, "", "123"},     // backspace
        {"1234", {1, 2}, "x", "1x4"},    // replacing a selection
        {"1234", {0, 0}, kEmoji, kEmoji + "1234"},
        {kEmojiText, {1, 2}, "", "ab"},  // deleting the emoji
        {kEmojiText, {2, 1}, "", "ab"},  // half of it deletes all of it
        {kEmojiText, {1, 1}, "x", "axb"},
        {kEmojiText, {2, 0}, "x", "a" + kEmoji + "xb"},  // insertion inside a pair goes after it
        {kEmojiText, {3, 1}, "c", "a" + kEmoji + "c"},
        {kEmojiText, {4, 0}, "c", kEmojiText + "c"},
        {"ab", {10, 3}, "z", "abz"},  // past the end appends
        {"ab", {1, Range::notFound}, "", "a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(replacing16(c.text, c.range, c.replacement), c.expected)
            << c.text << " " << c.range.location << "," << c.range.length;
    }
}

TEST(TextTest, TrimsUnicodeWhitespaceAndNewlines) {
    // Space, tab, LF, CR, NEL, no-break space, em space, ideographic space,
    // line separator.
    const std::string spaces = " \t\n\r\xC2\x85\xC2\xA0\xE2\x80\x83\xE3\x80\x80\xE2\x80\xA8";
    // The inner space must survive, which shows that trimming works from the two ends and does not
    // filter the text.
    EXPECT_EQ(trimmed(spaces + "a b" + spaces), "a b");
    EXPECT_EQ(trimmed(spaces), "");
    EXPECT_EQ(trimmed(""), "");
    EXPECT_EQ(trimmed(kEmoji + " "), kEmoji);
    // A zero-width space is a format character, not whitespace.
    EXPECT_EQ(trimmed("\xE2\x80\x8B"
                      "a"),
              "\xE2\x80\x8B"
              "a");
}

TEST(TextTest, CaseMappingIgnoresTheCurrentLocale) {
    // Turkish rules map "i" to a dotted capital I, so this locale exposes any case mapping that
    // consults the current setting.
    platform::Locale::setCurrentIdentifier("tr_TR");
    EXPECT_EQ(uppercased("istanbul"), "ISTANBUL");  // no dotted capital I
    // The literal is split because "C" is a hex digit and would otherwise be read as part of the
    // \x89 escape.
    EXPECT_EQ(lowercased("\xC3\x89"
                         "COLE"),
              "\xC3\xA9"
              "cole");  // ÉCOLE
    EXPECT_EQ(uppercased("stra\xC3\x9F"
                         "e"),
              "STRASSE");  // ß grows
    EXPECT_EQ(lowercased(kEmoji + "AB"), kEmoji + "ab");
    // The identifier is shared by the process, so it is cleared before other tests run. The checks
    // above are non-fatal, so this line is reached even when one of them fails.
    platform::Locale::setCurrentIdentifier(std::nullopt);
}

// This differs from the usual string-search convention, where an empty needle is found everywhere.
// Callers passing an optional prefix or suffix must expect false.
TEST(TextTest, PrefixSuffixContainsAnswerFalseForEmptyNeedles) {
    EXPECT_TRUE(hasPrefix("4111", "4"));
    EXPECT_FALSE(hasPrefix("4111", "5"));
    EXPECT_FALSE(hasPrefix("4", "41"));
    EXPECT_TRUE(hasSuffix("file.json", ".json"));
    EXPECT_FALSE(hasSuffix("json", "file.json"));
    EXPECT_TRUE(contains("a" + kEmoji + "b", kEmoji));
    EXPECT_FALSE(contains("abc", "d"));
    EXPECT_FALSE(hasPrefix("abc", ""));
    EXPECT_FALSE(hasSuffix("abc", ""));
    EXPECT_FALSE(contains("abc", ""));
}

TEST(TextTest, ComponentsAndReplacingOccurrences) {
    using V = std::vector<std::string>;
    // The number of pieces is the number of separators plus one, so adjacent, leading and trailing
    // separators give empty pieces and an empty text gives one. An empty separator matches nowhere
    // and leaves the text whole.
    EXPECT_EQ(components("a,,b", ","), (V{"a", "", "b"}));
    EXPECT_EQ(components("", ","), (V{""}));
    EXPECT_EQ(components(",a,", ","), (V{"", "a", ""}));
    EXPECT_EQ(components("a--b--c", "--"), (V{"a", "b", "c"}));
    EXPECT_EQ(components("abc", ""), (V{"abc"}));

    EXPECT_EQ(replacingOccurrences("4111 1111 1111", " ", ""), "411111111111");
    // The match at index 0 becomes "b" and the search resumes at index 2, where a single "a" is
    // too short to match.
    EXPECT_EQ(replacingOccurrences("aaa", "aa", "b"), "ba");  // left to right, no overlap
    EXPECT_EQ(replacingOccurrences("abc", "", "x"), "abc");
    // Inserted text is not searched again; otherwise the dots in the replacement would be replaced
    // in turn.
    EXPECT_EQ(replacingOccurrences("a.b", ".", "..."), "a...b");
}

TEST(TextTest, IsDigitsAcceptsOnlyNonEmptyASCIIDigits) {
    EXPECT_TRUE(isDigits("0123456789"));
    // The last entry holds real decimal digits, but not ASCII ones, so it is refused here although
    // decimalDigits() keeps such characters.
    for (const std::string s : {"", " 1", "1 ", "-1", "1.5", "12a", "\xD9\xA1\xD9\xA2" /* Arabic-Indic 12 */}) {
        EXPECT_FALSE(isDigits(s)) << s;
    }
}

// Arguments are already strings, so %d, %ld, %lu, %i and %@ each just insert the next one, while
// %2$@ picks the second by number. A missing argument inserts nothing. Unsupported conversions are
// copied through and use up no argument: in "%5.2f%@" the "x" goes to the %@.
TEST(TextTest, FormatPlaceholdersNeverActsAsPrintf) {
    const struct {
        std::string format;
        std::vector<std::string> args;
        std::string expected;
    } cases[] = {
        {"Hello %@!", {"Ann"}, "Hello Ann!"},
        {"%@ of %@", {"1"}, "1 of "},  // missing argument
        {"%@", {"a", "b"}, "a"},       // extra argument
        {"%d items, %ld left, %lu, %i", {"1", "2", "3", "4"}, "1 items, 2 left, 3, 4"},
        {"%s %n %x %p %", {"a"}, "%s %n %x %p %"},  // hostile conversions stay text
        {"%5.2f%@", {"x"}, "%5.2fx"},
        {"100%% of %@", {"x"}, "100% of x"},
        {"%2$@ before %1$@", {"a", "b"}, "b before a"},
        {"%3$@|%@", {"a"}, "|a"},          // numbered one missing
        {"%@ %@", {"%@", "%n"}, "%@ %n"},  // arguments are not reexpanded
        {"no placeholders", {"x"}, "no placeholders"},
        {"", {}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatPlaceholders(c.format, c.args), c.expected) << c.format;
    }
}

// Narrower than formatPlaceholders(): plain %@ takes an argument and %% becomes a percent sign,
// but %d and numbered forms such as %1$@ stay as written. The scan consumes %% as a pair, so "%%@"
// gives "%@" rather than a percent sign followed by an argument.
TEST(TextTest, FormatObjectPlaceholdersFillsOnlyObjectPlaceholders) {
    const struct {
        std::string format;
        std::vector<std::string> args;
        std::string expected;
    } cases[] = {
        {"At least %@ of %@", {"8", "20"}, "At least 8 of 20"},
        {"%@ and %@", {"a"}, "a and "},  // missing argument
        {"%@", {"a", "b"}, "a"},         // surplus argument
        {"no placeholder", {"a"}, "no placeholder"},
        {"100%% of %@", {"x"}, "100% of x"},
        {"%%@ stays", {"x"}, "%@ stays"},  // an escaped percent does not start a placeholder
        {"%d %ld %i %u %s %n %x %1$@ %", {"a"}, "%d %ld %i %u %s %n %x %1$@ %"},
        {"%@ %@", {"%@", "%n"}, "%@ %n"},  // arguments are not expanded again
        {"%", {}, "%"},
        {"", {"a"}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatObjectPlaceholders(c.format, c.args), c.expected) << c.format;
    }
}

// Keeps the characters that are decimal digits in Unicode and returns them in their own script,
// without converting them to ASCII. Characters with a numeric meaning that are not decimal digits
// are dropped.
TEST(TextTest, DecimalDigitsOfAnyScript) {
    EXPECT_EQ(decimalDigits("4111-11a 1"), "4111111");
    EXPECT_EQ(decimalDigits("\xD9\xA1x\xEF\xBC\x92"), "\xD9\xA1\xEF\xBC\x92");  // Arabic-Indic one, fullwidth two
    EXPECT_EQ(decimalDigits("\xE2\x85\xA0\xC2\xB2\xF0\x9F\x98\x80"), "");       // Roman numeral, superscript two, emoji
    EXPECT_EQ(decimalDigits("1\xFF"
                            "2"),
              "12");  // ill-formed bytes dropped
}

TEST(TextTest, TrimmedSpacesAndTabsKeepsLineBreaks) {
    // Em space and no-break space are removed too, so the set is wider than the ASCII space and
    // tab.
    EXPECT_EQ(trimmedSpacesAndTabs("\t \xE2\x80\x83"
                                   "a b\xC2\xA0\t"),
              "a b");
    // The line breaks at both ends stop the trimming at once, so the spaces behind them also stay.
    EXPECT_EQ(trimmedSpacesAndTabs("\n a \r\n"), "\n a \r\n");
    EXPECT_EQ(trimmedSpacesAndTabs(" \xF0\x9F\x98\x80 "), "\xF0\x9F\x98\x80");
    EXPECT_EQ(trimmedSpacesAndTabs("  "), "");
}

}  // namespace
