/*
 * Checks the text helpers that clean and shape what a user types: phone digits, trimmed text, CVV,
 * card number and expiry. Input and output are UTF-8, and the tables pair a raw string with the
 * exact result. The helpers differ in what counts as a digit, so non-ASCII cases sit beside the
 * plain ones.
 */
#include "TRQMerchant/RPD/Utilities/TRQRPDStringUtils.h"

#include <gtest/gtest.h>

namespace {

TEST(TRQRPDStringUtilsTest, KeepsOnlyTheAsciiDigitsInOrder) {
    const struct {
        const char* text;
        const char* digits;
    } cases[] = {
        {"+1 (555) 123-4567", "15551234567"},
        {"0044 7700 900123", "00447700900123"},
        {"abc", ""},
        {"", ""},
        {"\u0661\u0662\u0663 45", "45"},  // other scripts' digits are not sent
        {"12\xc3\xa9"
         "34",
         "1234"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TRQRPDStringUtils::trimSpecialCharecterForMobile(std::string_view(c.text)), c.digits) << c.text;
    }
    // The optional overload passes nullopt through, which keeps a missing number apart from text
    // without digits, which gives an empty string.
    EXPECT_EQ(TRQRPDStringUtils::trimSpecialCharecterForMobile(std::optional<std::string>()), std::nullopt);
    EXPECT_EQ(TRQRPDStringUtils::trimSpecialCharecterForMobile(std::optional<std::string>("(0) 1")), "01");
}

}  // namespace

namespace {

TEST(TRQRPDStringUtilsTest, TrimsSpacesAndTabsButKeepsLineBreaks) {
    // The trimmed ends include a no-break space (C2 A0) and an ideographic space (E3 80 80).
    EXPECT_EQ(TRQRPDStringUtils::trimmedText(" \t\xC2\xA0jane doe\xE3\x80\x80 "), "jane doe");
    EXPECT_EQ(TRQRPDStringUtils::trimmedText("\njane\n"), "\njane\n");
    EXPECT_EQ(TRQRPDStringUtils::trimmedText(" \t "), "");
}

TEST(TRQRPDStringUtilsTest, DigitTests) {
    // Empty text counts as numeric, so a caller that needs a digit has to test for emptiness
    // itself.
    EXPECT_TRUE(TRQRPDStringUtils::isNumeric(""));
    EXPECT_TRUE(TRQRPDStringUtils::isNumeric("0123"));
    EXPECT_FALSE(TRQRPDStringUtils::isNumeric("12 3"));
    EXPECT_FALSE(TRQRPDStringUtils::isNumeric("\xD9\xA1"));
    EXPECT_TRUE(TRQRPDStringUtils::hasLeadingZero("0551"));
    EXPECT_FALSE(TRQRPDStringUtils::hasLeadingZero(""));
    EXPECT_FALSE(TRQRPDStringUtils::hasLeadingZero(" 0"));
}

TEST(TRQRPDStringUtilsTest, CutsTheCVVToThree) {
    EXPECT_EQ(TRQRPDStringUtils::CVVStringTrimming("1234"), "123");
    EXPECT_EQ(TRQRPDStringUtils::CVVStringTrimming("123"), "123");
    EXPECT_EQ(TRQRPDStringUtils::CVVStringTrimming(""), "");
    // Three units hold one emoji whole; half a pair is never kept.
    EXPECT_EQ(TRQRPDStringUtils::CVVStringTrimming("1\xF0\x9F\x98\x80"
                                                   "2"),
              "1\xF0\x9F\x98\x80");
    // Here the emoji would take UTF-16 units 3 and 4, so a cut after three units falls inside it
    // and all of it goes.
    EXPECT_EQ(TRQRPDStringUtils::CVVStringTrimming("12\xF0\x9F\x98\x80"), "12");
}

TEST(TRQRPDStringUtilsTest, GroupsCardNumbersInFours) {
    // The space comes before the fifth digit rather than after the fourth, so 4111 has no trailing
    // space. Non-digits are left out of the count: 41-11a1 gives 41111, then 4111 1. Arabic-Indic
    // digits are kept here, unlike in the phone helper.
    const struct {
        const char* text;
        std::size_t maxDigits;
        const char* formatted;
    } cases[] = {
        {"4111111111111111", 16, "4111 1111 1111 1111"},
        {"4111 1111 1111 1111 123", 16, "4111 1111 1111 1111"},  // 19 digits, 16 kept
        {"41-11a1", 16, "4111 1"},
        {"4111", 16, "4111"},
        {"\xD9\xA1\xD9\xA2\xD9\xA3\xD9\xA4\xD9\xA5", 16, "\xD9\xA1\xD9\xA2\xD9\xA3\xD9\xA4 \xD9\xA5"},
        {"\xF0\x9F\x98\x80", 16, ""},
        {"", 16, ""},
        {"12345", 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TRQRPDStringUtils::formatCardNumber(c.text, c.maxDigits), c.formatted) << c.text;
    }
}

TEST(TRQRPDStringUtilsTest, ShapesTheExpiryAsItIsTyped) {
    // A lone 7 cannot begin a two-digit month, so it becomes 07/. 13 is no month and falls back to
    // 1. With 1/ the slash is dropped and 1 stays open, since 10 to 12 are still possible; 12/345
    // is cut to 12/34.
    const struct {
        const char* typed;
        const char* shaped;
    } cases[] = {
        {"1", "1"},      {"0", "0"},       {"7", "07/"},       {"12", "12/"},       {"13", "1"},          {"00", "0"},
        {"123", "12/3"}, {"12/3", "12/3"}, {"12/34", "12/34"}, {"12/345", "12/34"}, {"1234567", "12/34"}, {"", ""},
        {"/", ""},       {"01", "01/"},    {"1/", "1"},        {"/5", "05/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TRQRPDStringUtils::expiryDateStringTrimming(c.typed), c.shaped) << c.typed;
    }
    // Whatever is typed, no character is cut in half.
    EXPECT_EQ(TRQRPDStringUtils::expiryDateStringTrimming("5\xF0\x9F\x98\x80"), "5\xF0\x9F\x98\x80/");
    EXPECT_EQ(TRQRPDStringUtils::expiryDateStringTrimming("\xF0\x9F\x98\x80"), "");
    EXPECT_EQ(TRQRPDStringUtils::expiryDateStringTrimming("123\xF0\x9F\x98\x80"), "12/3");
}

}  // namespace
