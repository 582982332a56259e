#include "TRQMerchant/RPD/Validation/TRQRPDFieldValidation.h"

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "TRQMerchant/RPD/Validation/TRQRPDValidationConstants.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateCalendar.h"
#include "tests/TRQMerchant/TRQTextsFixture.h"

namespace {

using nlohmann::json;
using Message = TRQRPDFieldValidation::Message;
using Policy = TRQRPDWalletResponsePasswordPolicyModel;

// What a caller put in its message variable before a check, to tell an
// untouched message from one that was written.
const Message kUntouched = "caller's text";

// Fifteen emoji: thirty UTF-16 units.
std::string emoji(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += "\xF0\x9F\x98\x80";
    }
    return text;
}

// Keys without a text here come back as the key itself. The format texts
// carry printf conversions that must stay text.
class TRQRPDFieldValidationTest : public trqtest::TRQTextsFixture {
protected:
    TRQRPDFieldValidationTest()
        : TRQTextsFixture({{"trq_rpd_password_min_limit", "at least %@ %d%n%s%1$@ 100%%"},
                           {"trq_rpd_password_max_limit", "at most %@"},
                           {"trq_rpd_password_policy_generic_message", "Use %@."},
                           {"trq_rpd_password_policy_symbols", "symbols"},
                           {"trq_rpd_password_policy_letters_or_numbers", "letters or numbers"},
                           {"trq_rpd_password_policy_repeating_char", "%@ repeats at most"},
                           {"trq_rpd_password_policy_and", "and"},
                           {"trq_rpd_addcard_validation_cvv_minlimit", "%@ digits at least%@"},
                           {"trq_rpd_addcard_validation_cvv_maxlimit", "%@ too long 100%%"},
                           {"trq_rpd_pin_error_sequencial", "provider sequence"}},
                          {{"trq_rpd_pin_error_repeating", "bundle repeating"},
                           {"trq_rpd_pin_error_sequencial", "bundle sequence"}}) {}
};

struct Case {
    std::optional<std::string> text;
    bool valid;
    Message message;
};

// Each row's check from a message the caller had filled: the flag and the
// message left behind. Rows name their input `text`.
template <typename Rows, typename Check>
void expectRows(const Rows& rows, Check check) {
    for (const auto& row : rows) {
        Message message = kUntouched;
        EXPECT_EQ(check(row, message), row.valid) << row.text.value_or("<absent>");
        EXPECT_EQ(message, row.message) << row.text.value_or("<absent>");
    }
}

template <typename Check>
void expectCases(const std::vector<Case>& cases, Check check) {
    expectRows(cases, [&](const Case& c, Message& message) { return check(c.text, message); });
}

TEST_F(TRQRPDFieldValidationTest, PhoneNumber) {
    const std::optional<std::string> tenDigits = "^[0-9]{10}$";
    const struct {
        std::optional<std::string> text;
        std::optional<std::string> pattern;
        std::optional<bool> allowLeadingZero;
        bool valid;
        Message message;
    } cases[] = {
        {"5551234567", tenDigits, false, true, std::nullopt},
        {"0551234567", tenDigits, false, false, "trq_rpd_phone_number_leading_zero"},
        {"0551234567", tenDigits, std::nullopt, true, std::nullopt},  // the pattern alone decides
        {"0551234567", tenDigits, true, true, std::nullopt},
        {"0", std::nullopt, false, false, "trq_rpd_phone_number_leading_zero"},  // before the empty check
        {"", tenDigits, false, false, ""},
        {std::nullopt, tenDigits, false, false, ""},
        {"555123456", tenDigits, std::nullopt, false, "trq_rpd_phone_number_not_valid"},
        {"call 555 now", "[0-9]{3}", std::nullopt, true, std::nullopt},  // found anywhere
        {"X5551", "^x[0-9]+$", std::nullopt, true, std::nullopt},        // case-insensitive
        {"5551234567", "([0-9", std::nullopt, false, "trq_rpd_phone_number_not_valid"},
        {"5551234567", std::nullopt, std::nullopt, false, "trq_rpd_phone_number_not_valid"},
        {"5551234567", "", std::nullopt, false, "trq_rpd_phone_number_not_valid"},
    };
    expectRows(cases, [](const auto& c, Message& message) {
        return TRQRPDFieldValidation::isValidPhoneNumber(c.text, c.pattern, c.allowLeadingZero, message);
    });
    // The pattern the phone check just used ignoring case keeps its case elsewhere.
    Message message;
    EXPECT_FALSE(TRQRPDFieldValidation::isValidNationalID("X5551", "^x[0-9]+$", message));
    EXPECT_TRUE(TRQRPDFieldValidation::isValidPhoneNumber("X5551", "^x[0-9]+$", std::nullopt, message));
}

TEST_F(TRQRPDFieldValidationTest, Email) {
    const std::string domain = "@b.com";
    const std::string at250 = std::string(250 - domain.size(), 'a') + domain;
    expectCases(
        {
            {"jane.doe@example.com", true, std::nullopt},
            {"jöhn+tag@exämple.de", true, std::nullopt},
            {at250, true, std::nullopt},
            {"a" + at250, false, "trq_rpd_email_max_limit"},
            {"!" + at250, false, "trq_rpd_email_max_limit"},  // the length before the pattern
            {"jane@example", false, "trq_rpd_email_invalid"},
            {" jane@example.com", false, "trq_rpd_email_invalid"},  // not trimmed
            {"jane@example.com\nx@y.com", false, "trq_rpd_email_invalid"},
            {"jane" + emoji(1) + "@example.com", false, "trq_rpd_email_invalid"},
            {"", false, ""},
            {std::nullopt, false, ""},
        },
        TRQRPDFieldValidation::isValidEmail);
}

TEST(TRQRPDFieldValidationInputTest, PhoneInputAndNotEmpty) {
    EXPECT_FALSE(TRQRPDFieldValidation::isPhoneInput("(555) 123-4567"));  // a space is not allowed
    EXPECT_TRUE(TRQRPDFieldValidation::isPhoneInput("(555)123-4567"));
    EXPECT_TRUE(TRQRPDFieldValidation::isPhoneInput(""));
    EXPECT_FALSE(TRQRPDFieldValidation::isPhoneInput(std::nullopt));
    EXPECT_FALSE(TRQRPDFieldValidation::isPhoneInput("555a"));
    EXPECT_FALSE(TRQRPDFieldValidation::isPhoneInput("+1555"));

    EXPECT_TRUE(TRQRPDFieldValidation::isNotEmptyString(" "));
    EXPECT_FALSE(TRQRPDFieldValidation::isNotEmptyString(""));
    EXPECT_FALSE(TRQRPDFieldValidation::isNotEmptyString(std::nullopt));

    Message message = kUntouched;
    EXPECT_TRUE(TRQRPDFieldValidation::isValidOTP("1", 6, message));
    EXPECT_FALSE(TRQRPDFieldValidation::isValidOTP("", 6, message));
    EXPECT_FALSE(TRQRPDFieldValidation::isValidOTP(std::nullopt, 6, message));
    EXPECT_EQ(message, kUntouched);
}

std::shared_ptr<const Policy> policy(json dictionary) { return Policy::initWithDictionary(dictionary); }

TEST_F(TRQRPDFieldValidationTest, PasswordAgainstItsPolicy) {
    const auto lengths = policy({{"minPasswordLength", 8}, {"maxPasswordLength", 20}, {"specialCharRequired", true}});
    const auto everyRule = policy({{"specialCharRequired", true},
                                   {"alphaNumericCharRequired", true},
                                   {"maxRepeatedCharacters", 2},
                                   {"spaceAllowed", false}});
    const auto symbolsAndRepeats = policy({{"specialCharRequired", true}, {"maxRepeatedCharacters", 2}});
    const auto spaces = policy({{"spaceAllowed", true}, {"specialCharRequired", true}});
    const auto minAboveMax = policy({{"minPasswordLength", 20}, {"maxPasswordLength", 8}});
    const auto huge = policy({{"minPasswordLength", 1LL << 40}, {"maxRepeatedCharacters", -3}});
    const struct {
        std::optional<std::string> text;
        std::shared_ptr<const Policy> policy;
        bool valid;
        Message message;
    } cases[] = {
        {"anything", nullptr, true, std::nullopt},
        {"", lengths, false, ""},
        {std::nullopt, nullptr, false, ""},
        {"abcdef!", lengths, false, "at least 8 %d%n%s%1$@ 100%"},
        {"abcdefghij!abcdefghij", lengths, false, "at most 20"},
        {"abcdefghij", lengths, false, "Use symbols."},
        {"abcdefgh!!", lengths, true, std::nullopt},
        {emoji(4) + "!!!!", lengths, true, std::nullopt},
        {"aaa!", everyRule, false, "Use symbols, letters or numbers and 2 repeats at most."},
        {"aa!", everyRule, true, std::nullopt},
        {"a a!", everyRule, false, "trq_rpd_password_policy_contain_space"},
        {"a\ta!", lengths, false, "trq_rpd_password_policy_contain_space"},  // spaces not allowed by default
        {"aaa", symbolsAndRepeats, false, "Use symbols and 2 repeats at most."},
        {"a b!", spaces, true, std::nullopt},
        {"a b", spaces, false, "Use symbols."},
        {"short", minAboveMax, false, "at least 20 %d%n%s%1$@ 100%"},
        {std::string(25, 'a'), minAboveMax, false, "at most 8"},
        {"abc", huge, false, "at least 2147483647 %d%n%s%1$@ 100%"},
    };
    expectRows(cases, [](const auto& c, Message& message) {
        return TRQRPDFieldValidation::isValidPassword(c.text, c.policy, message);
    });
}

TEST(TRQRPDFieldValidationInputTest, PatternOfAPolicy) {
    EXPECT_EQ(TRQRPDFieldValidation::getRegexForPasswordPolicy(Policy()), "^.+$");
    EXPECT_EQ(TRQRPDFieldValidation::getRegexForPasswordPolicy(*policy({{"minPasswordLength", 8},
                                                                        {"maxPasswordLength", 20},
                                                                        {"maxRepeatedCharacters", 2},
                                                                        {"alphaNumericCharRequired", true},
                                                                        {"specialCharRequired", true}})),
              R"(^(?=.{8,20}$)(?!.*([A-Za-z0-9-+_!@#$%^&*.,?])\1{2})(?=.*[a-zA-Z0-9])(?=.*[-+_!@#$%^&*.,?]).+$)");
    EXPECT_EQ(TRQRPDFieldValidation::getRegexForPasswordPolicy(*policy({{"minPasswordLength", 8}})), "^(?=.{8,}$).+$");
    EXPECT_EQ(TRQRPDFieldValidation::getRegexForPasswordPolicy(*policy({{"maxPasswordLength", 9}})), "^(?=.{0,9}$).+$");
}

TEST_F(TRQRPDFieldValidationTest, NamesCountUtf16Units) {
    for (const auto check : {TRQRPDFieldValidation::isValidFirstName, TRQRPDFieldValidation::isValidLastName}) {
        const std::string tooLong = check == TRQRPDFieldValidation::isValidFirstName
                                        ? "trq_rpd_addcard_validation_firstname_maxlimit"
                                        : "trq_rpd_addcard_validation_lastname_maxlimit";
        expectCases(
            {
                {std::string(30, 'a'), true, ""},
                {std::string(31, 'a'), false, tooLong},
                {emoji(15), true, ""},
                {emoji(15) + "a", false, tooLong},
                {"  ", true, ""},  // not trimmed
                {"", false, ""},
                {std::nullopt, false, ""},
            },
            check);
    }
}

TEST_F(TRQRPDFieldValidationTest, CardNumberWithoutABrandIsNeverValid) {
    expectCases(
        {
            {"1234 5678", false, "trq_rpd_validation_cardnumber"},
            {"\xD9\xA1", false, "trq_rpd_validation_cardnumber"},  // ARABIC-INDIC DIGIT ONE
            {"- -", false, ""},
            {"", false, ""},
            {std::nullopt, false, ""},
        },
        TRQRPDFieldValidation::isValidCardNumber);
}

TEST_F(TRQRPDFieldValidationTest, ExpiryDate) {
    auto midMay2026 = platform::Calendar().dateFromComponents(
        {.year = 2026, .month = 5, .day = 15, .hour = 12, .minute = 0, .second = 0});
    ASSERT_TRUE(midMay2026);
    platform::ScopedClock clock(std::make_shared<platform::ManualClock>(*midMay2026));
    const std::string incomplete = "trq_rpd_addcard_validation_expirydate_incomplete";
    const std::string expired = "trq_rpd_addcard_validation_expirydate_expired";
    const auto check = [](const std::optional<std::string>& text, Message& message) {
        return TRQRPDFieldValidation::isValidExpiryDate(text, &message);
    };
    expectCases(
        {
            {"05/26", true, ""},
            {"12/30", true, ""},
            {"04/26", false, expired},
            {"13/30", false, expired},
            {"00/30", false, expired},
            {"5/26", false, incomplete},
            {"05/2026", false, incomplete},
            {"0526", false, incomplete},
            {"05/", false, incomplete},
            {emoji(1) + "/26", false, expired},  // two units, no month
            {"12/30/x", true, ""},               // parts after the year are not looked at
            {"", false, ""},
            {std::nullopt, false, ""},
        },
        check);
    EXPECT_TRUE(TRQRPDFieldValidation::isValidExpiryDate("06/26", nullptr));
    EXPECT_FALSE(TRQRPDFieldValidation::isValidExpiryDate("6/26", nullptr));
}

TEST_F(TRQRPDFieldValidationTest, CVV) {
    expectCases(
        {
            {"12", false, "3 digits at least"},
            {"123", true, ""},
            {"1234", true, ""},
            {"12345", false, "%@ too long 100%%"},  // shown as it stands
            {emoji(1) + "1", true, ""},             // three units
            {"", false, ""},
            {std::nullopt, false, ""},
        },
        TRQRPDFieldValidation::isValidCVV);
}

TEST_F(TRQRPDFieldValidationTest, PostalCode) {
    const std::string invalid = "trq_rpd_addcard_validation_zip_invalid";
    const json configurationNull = nullptr;
    const json fiveDigits = "[0-9]{5}";
    const json empty = "";
    const json notAString = 5;
    const struct {
        std::optional<std::string> text;
        const json* pattern;
        bool valid;
        Message message;
    } cases[] = {
        {"12345", &configurationNull, true, kUntouched},
        {"1234", &configurationNull, false, invalid},
        {"", &configurationNull, false, invalid},
        {std::nullopt, &configurationNull, false, invalid},
        {"12345", &fiveDigits, true, kUntouched},
        {"12345x", &fiveDigits, false, invalid},  // the whole text must match
        {"", &fiveDigits, false, ""},
        {"1234", nullptr, false, invalid},
        {"12345", nullptr, true, kUntouched},
        {"abcde", &empty, true, kUntouched},
        {"abcd", &notAString, false, invalid},
        {std::nullopt, nullptr, false, ""},
    };
    expectRows(cases, [](const auto& c, Message& message) {
        return TRQRPDFieldValidation::isValidZip(c.text, c.pattern, message);
    });
    Message message = kUntouched;
    EXPECT_TRUE(TRQRPDFieldValidation::isValidZip("ab12", std::optional<std::string>("[a-z]{2}[0-9]{2}"), message));
    EXPECT_FALSE(TRQRPDFieldValidation::isValidZip("1234", std::optional<std::string>(), message));
    EXPECT_FALSE(TRQRPDFieldValidation::isValidZip("12345", std::optional<std::string>("(["), message));
    EXPECT_EQ(message, invalid);
}

TEST_F(TRQRPDFieldValidationTest, NationalID) {
    const std::string invalid = "trq_rpd_validation_national_id_invalid";
    const struct {
        std::optional<std::string> text;
        std::optional<std::string> pattern;
        bool valid;
        Message message;
    } cases[] = {
        {"123.456.789-09", R"(\d{3}\.\d{3}\.\d{3}-\d{2})", true, kUntouched},
        {"x123.456.789-09", R"(\d{3}\.\d{3}\.\d{3}-\d{2})", false, invalid},
        {emoji(2), std::nullopt, true, kUntouched},
        {"abc", "", true, kUntouched},
        {"abc", "([", false, invalid},
        {"", std::nullopt, false, ""},
        {std::nullopt, "x", false, ""},
    };
    expectRows(cases, [](const auto& c, Message& message) {
        return TRQRPDFieldValidation::isValidNationalID(c.text, c.pattern, message);
    });
}

TEST_F(TRQRPDFieldValidationTest, PinLooksUpItsTextsWithTheBundleFallback) {
    expectCases(
        {
            {"1235", true, kUntouched},
            {"4321", true, kUntouched},
            {"8901", true, kUntouched},
            {"1123", false, "bundle repeating"},
            {"1234", false, "provider sequence"},
            {"5", false, "provider sequence"},
            {"", false, ""},
            {std::nullopt, false, ""},
        },
        TRQRPDFieldValidation::isValidPin);
}

// `^(\d+)+$` backtracks exponentially on digits followed by a non-digit.
TEST_F(TRQRPDFieldValidationTest, DownloadedPatternsThatBacktrackGiveUpInTime) {
    const std::string catastrophic = R"(^(\d+)+$)";
    const std::string typed = std::string(32, '1') + "x";
    const auto started = std::chrono::steady_clock::now();
    Message zipMessage;
    Message idMessage;
    Message phoneMessage;
    EXPECT_FALSE(TRQRPDFieldValidation::isValidZip(typed, std::optional<std::string>(catastrophic), zipMessage));
    EXPECT_FALSE(TRQRPDFieldValidation::isValidNationalID(typed, catastrophic, idMessage));
    EXPECT_FALSE(TRQRPDFieldValidation::isValidPhoneNumber(typed, catastrophic, std::nullopt, phoneMessage));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    EXPECT_EQ(zipMessage, "trq_rpd_addcard_validation_zip_invalid");
    EXPECT_EQ(idMessage, "trq_rpd_validation_national_id_invalid");
    EXPECT_EQ(phoneMessage, "trq_rpd_phone_number_not_valid");
}

}  // namespace
