/*
 * Checks the formatter that lays the digits of a text out in a mask, where one chosen character
 * marks a digit place and the rest are separators. A table of worked cases fixes the visible
 * behaviour, and a second, independent implementation built on regular expressions is compared
 * with the formatter over many masks and text lengths. The remaining tests cover what that second
 * implementation does not handle: multi-byte characters, masks without a digit place and unusable
 * mask characters.
 */
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDMaskEditor.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Regex.h"

namespace {

std::string format(const std::string& text, const std::string& mask) {
    return TRQRPDMaskEditor::stringWithNumberFormat(text, mask, "d");
}

// The layout written as rewrite rules run by the regular-expression engine,
// one per group of the extended mask, the last rule that changes the digits
// winning. For masks and texts of single-unit characters.
std::string formatByRules(const std::string& text, const std::string& mask) {
    if (text.empty() || mask.empty()) {
        return text;
    }
    // The extra place makes room for the 0 appended to the digits below. The mask needs a place of
    // its own for the comparison to hold: "--" would give "--" here, while the formatter keeps the
    // text.
    const std::string extended = mask + "d";
    // The trailing 0 stands for the digit still to come, so a group that is just full already
    // pulls in its separator. With "ddd-ddd", "123" becomes "1230", then "123-0", and "123-" once
    // the 0 is removed.
    std::string digits = platform::Regex::compile("\\D")->replacingMatches(text, "") + "0";
    std::vector<std::size_t> groups{0};
    std::string separators;
    std::size_t places = 0;
    for (char c : extended) {
        if (c == 'd') {
            ++groups.back();
            ++places;
        } else {
            // Neighbouring or leading separators leave groups of size zero, which match as \d{0}:
            // "dd--dd" gives the groups 2, 0 and 3, the last one counting the extra place.
            groups.push_back(0);
            separators.push_back(c);
        }
    }
    // Overlong input loses its tail here, the added 0 included. The final pop_back then removes a
    // real digit: "12345678" is cut to "1234567", laid out as "123-4567" and ends as "123-456".
    if (digits.size() > places) {
        digits.resize(places);
    }
    std::string result = digits;
    for (std::size_t j = 0; j < groups.size(); ++j) {
        std::string match;
        for (std::size_t k = 0; k < j; ++k) {
            match += "(\\d{" + std::to_string(groups[k]) + "})";
        }
        match += "(\\d+)";
        std::string replace = "$1";
        for (std::size_t k = 1; k <= j; ++k) {
            // The backslash keeps a separator literal. Without it a "$" would start a group
            // reference, and a digit such as the 5 in "d5d" would run into the group number before
            // it.
            replace += std::string("\\") + separators[k - 1] + "$" + std::to_string(k + 1);
        }
        const auto rule = platform::Regex::compile(match);
        EXPECT_NE(rule, nullptr) << match;
        if (auto out = rule->replacingMatches(digits, replace); out != digits) {
            result = out;
        }
    }
    result.pop_back();
    return result;
}

TEST(TRQRPDMaskEditorTest, SeparatorsShowAsSoonAsTheirGroupIsCompleteAndExtraDigitsDrop) {
    struct Case {
        const char* mask;
        const char* text;
        const char* expected;
    };
    // In "12-a3" the hyphen and the letter are dropped, and the remaining 123 fills the first
    // group, so the mask's own hyphen follows. The 5 in "dd5dd" is a separator like any other,
    // hence "12534". An empty mask returns the text unfiltered, whereas "ddd-ddd" reduces "abc" to
    // nothing.
    const Case cases[] = {
        {"ddd-ddd", "12", "12"},
        {"ddd-ddd", "123", "123-"},
        {"ddd-ddd", "1234", "123-4"},
        {"ddd-ddd", "12345678", "123-456"},
        {"ddd-ddd", "12-a3", "123-"},
        {"ddd-ddd", "12 34 56", "123-456"},
        {"dd.dd.dddd", "1234", "12.34."},
        {"(ddd) ddd-dddd", "5551234567", "(555) 123-4567"},
        {"(ddd) ddd-dddd", "5", "(5"},
        {"+1 ddd", "a", "+1 "},
        {"dd5dd", "1234", "12534"},
        {"d$d\\d", "123", "1$2\\3"},
        {"ddd-ddd", "abc", ""},
        {"ddd-ddd", "", ""},
        {"", "12ab", "12ab"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format(c.text, c.mask), c.expected) << c.mask << " / " << c.text;
    }
}

TEST(TRQRPDMaskEditorTest, LaysOutEveryPrefixAsTheRewriteRulesDo) {
    const std::vector<std::string> masks = {
        "ddd-ddd",
        "dd.dd.dddd",
        "(ddd) ddd-dddd",
        "+1 ddd",
        "d",
        "dd--dd",
        "-ddd",
        "ddd-",
        "d.d*d(d)",
        "dd$dd\\d",
        "d5d",
        "dd|dd?dd",
        "dddd dddd dddd dddd ddd",
        "ddd.ddd.ddd-dd",
    };
    const std::string number = "12345678901234567890123";
    std::vector<std::string> texts = {"12-a3", "a", " 1 2 3 ", "99999999999999999999999999"};
    // The lengths run from 1 to 23 digits, and the longest mask has 19 places, so every mask is
    // also overfilled.
    for (std::size_t n = 1; n <= number.size(); ++n) {
        texts.push_back(number.substr(0, n));
    }
    for (const auto& mask : masks) {
        for (const auto& text : texts) {
            EXPECT_EQ(format(text, mask), formatByRules(text, mask)) << mask << " / " << text;
        }
    }
}

TEST(TRQRPDMaskEditorTest, CharactersCountWholeAndNonDigitsOfEveryKindAreIgnored) {
    // Emoji and letters in the text go; an emoji separator is kept whole.
    EXPECT_EQ(format("1\xF0\x9F\x98\x80"
                     "2b3",
                     "ddd-ddd"),
              "123-");
    EXPECT_EQ(format("1234",
                     "dd\xF0\x9F\x98\x80"
                     "dd"),
              "12\xF0\x9F\x98\x80"
              "34");
    // Digits of other scripts are digits, those beyond the basic plane too
    // (MATHEMATICAL BOLD DIGIT ONE to FOUR), never split.
    EXPECT_EQ(format("\xD9\xA1\xD9\xA2\xD9\xA3\xD9\xA4", "ddd-ddd"), "\xD9\xA1\xD9\xA2\xD9\xA3-\xD9\xA4");
    EXPECT_EQ(format("\xF0\x9D\x9F\x8F\xF0\x9D\x9F\x90\xF0\x9D\x9F\x91\xF0\x9D\x9F\x92", "ddd-d"),
              "\xF0\x9D\x9F\x8F\xF0\x9D\x9F\x90\xF0\x9D\x9F\x91-\xF0\x9D\x9F\x92");
    EXPECT_EQ(format("\xFF\xFE"
                     "12",
                     "dd-d"),
              "12-")
        << "ill-formed bytes are no digits";
}

TEST(TRQRPDMaskEditorTest, AMaskWithNoDigitPlaceOrABadMaskCharacterKeepsTheText) {
    // The text comes back untouched, letters included; digits are not filtered out first.
    EXPECT_EQ(format("12ab", "--"), "12ab");
    EXPECT_EQ(format("123", "+()"), "123");
    // The mask character must be exactly one character: both an empty string and "dd" leave the
    // text alone. The last case shows that "d" is not built in.
    EXPECT_EQ(TRQRPDMaskEditor::stringWithNumberFormat("1234", "ddd-ddd", ""), "1234");
    EXPECT_EQ(TRQRPDMaskEditor::stringWithNumberFormat("1234", "ddd-ddd", "dd"), "1234");
    EXPECT_EQ(TRQRPDMaskEditor::stringWithNumberFormat("1234", "xxx-xxx", "x"), "123-4");
}

}  // namespace
