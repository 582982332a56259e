#include "TRVCore/Logger/KLGLoggerImpl/KLGLogObfuscator.h"

#include <gtest/gtest.h>

#include "platform/foundation/Regex.h"

namespace {

TEST(KLGLogObfuscatorTest, EveryPatternCompiles) {
    for (const char* pattern : {kKLGCardNumberPattern, kKLGCardDigitToHidePattern, kKLGPhoneNumberPattern,
                                kKLGPhonePartToHidePattern, kKLGEmailPattern, kKLGEmailCharacterToHidePattern}) {
        EXPECT_NE(platform::Regex::compile(pattern), nullptr) << pattern;
    }
}

struct MaskCase {
    const char* input;
    const char* masked;
};

TEST(KLGLogObfuscatorTest, ProcessLogsMasksCardsPhonesAndEmails) {
    const MaskCase cases[] = {
        // Cards keep their last four digits; spaces go; each at its own place.
        {"card 4111 1111 1111 1111 end", "card ************1111 end"},
        {"4111111111111111", "************1111"},
        {"a 4111 1111 1111 1111 b 5500 0000 0000 0004", "a ************1111 b ************0004"},
        // Phones lose what comes before the last four digits, with a separator before them.
        {"555-123-4567", "******4567"},
        {"Phone: 555.123.4567", "Phone:******4567"},
        {"+1 555 123 4567", "+1******4567"},
        // An area code in parentheses is not found by the part to hide.
        {"(555) 123-4567", "(555) 123-4567"},
        // E-mail: first two characters, "@" and the next one, the last dot and what follows stay.
        {"mail jonathan@example.com", "mail jo******@e******.com"},
        {"jonathan@example.com is mine", "jo******@e******.com is mine"},
        // Nothing to hide.
        {"hello world 123", "hello world 123"},
        {"", ""},
    };
    KLGLogObfuscator obfuscator;
    for (const auto& c : cases) {
        EXPECT_EQ(obfuscator.processLogs(c.input), c.masked) << c.input;
    }
}

TEST(KLGLogObfuscatorTest, MasksKeepTheirOwnOrderAndScope) {
    KLGLogObfuscator obfuscator;
    // Each mask on its own touches only its kind.
    EXPECT_EQ(obfuscator.maskCreditCard("x@example.com 555-123-4567"), "x@example.com 555-123-4567");
    EXPECT_EQ(obfuscator.maskEmail("4111 1111 1111 1111"), "4111 1111 1111 1111");
    // The e-mail mask keeps the length.
    const std::string address = "someone.else@mail.example.org";
    EXPECT_EQ(obfuscator.maskEmail(address).size(), address.size());
}

}  // namespace
