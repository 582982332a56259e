/*
 * Parses settings dictionaries with TRQRPDSettings::initWithDictionary and checks how the pairing,
 * locale and default values come out. Locales arrive as an array and become a vector of separate
 * records, while defaults is a single optional record. Missing or wrongly typed parts are read
 * leniently, but a top level that is not an object gives no settings.
 */
#include "TRQMerchant/RPD/Utilities/TRQRPDSettings.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

TEST(TRQRPDSettingsTest, ReadsPairingLocalesAndDefaults) {
    auto settings = TRQRPDSettings::initWithDictionary(json::parse(R"({
        "isInitializePairingRequired": true,
        "locales": [{"locale": "en-US", "rememberWallet": true}, {"locale": "en-US", "rememberWallet": true},
                    {"locale": "es-US"}],
        "defaults": {"rememberWallet": true}})"));
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->isInitPairingRequired);
    // Equal elements stay separate records.
    ASSERT_EQ(settings->globalSettingsLocales.size(), 3u);
    // Compares pointers, not contents: the first two elements are equal in the input, yet nothing
    // merges them.
    EXPECT_NE(settings->globalSettingsLocales[0], settings->globalSettingsLocales[1]);
    EXPECT_EQ(settings->globalSettingsLocales[1]->locale, "en-US");
    EXPECT_TRUE(settings->globalSettingsLocales[1]->rememberWallet);
    EXPECT_EQ(settings->globalSettingsLocales[2]->locale, "es-US");
    EXPECT_FALSE(settings->globalSettingsLocales[2]->rememberWallet);
    ASSERT_TRUE(settings->globalSettingsDefaults);
    EXPECT_TRUE(settings->globalSettingsDefaults->rememberWallet);
}

TEST(TRQRPDSettingsTest, NullsAndWrongShapesReadAsAbsent) {
    auto settings = TRQRPDSettings::initWithDictionary(json::parse(R"({
        "isInitializePairingRequired": null,
        "locales": [{"locale": null, "rememberWallet": "yes"}, "en-US", null, 4],
        "defaults": ["rememberWallet"]})"));
    ASSERT_TRUE(settings);
    EXPECT_FALSE(settings->isInitPairingRequired);
    // Of the four elements the object alone makes a record; the string, null and number are
    // skipped. Its own bad fields do not drop it.
    ASSERT_EQ(settings->globalSettingsLocales.size(), 1u);
    EXPECT_EQ(settings->globalSettingsLocales[0]->locale, std::nullopt);
    EXPECT_FALSE(settings->globalSettingsLocales[0]->rememberWallet);
    EXPECT_FALSE(settings->globalSettingsDefaults);

    // An object in place of the array gives an empty list.
    EXPECT_TRUE(TRQRPDSettings::availableLocalsFromArray(json{{"locale", "en-US"}}).empty());
    EXPECT_FALSE(TRQRPDSettings::initWithDictionary(json(nullptr)));
    EXPECT_FALSE(TRQRPDSettings::initWithDictionary(json::array()));
}

}  // namespace
