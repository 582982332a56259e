#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "TRQMerchant/RPD/Utilities/TRQRPDCountry.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateCalendar.h"
#include "platform/foundation/Sandbox.h"
#include "platform/image/FontRegistry.h"
#include "tests/support/SandboxFixture.h"
#include "tests/support/TempDirectory.h"

namespace {

using nlohmann::json;

TEST(TRQRPDUtilsTest, MasksTheLocalPartOfAnEmail) {
    const struct {
        const char* email;
        const char* masked;
    } cases[] = {
        {"john.doe@example.com", "jo******@example.com"},
        {"ab@example.com", "ab*****@example.com"},
        {"a@example.com", "a*****@example.com"},
        {"jo-hn@example.com", "jo-**@example.com"},
        {"a.b_c@x.io", "a.***@x.io"},  // the two kept characters are maskable ones
        {"jö+hn@x.io", "jö+**@x.io"},
        {"john@", "jo**@"},
        {"johndoe", "jo*****"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TRQRPDUtils::maksedEmail(c.email), c.masked) << c.email;
    }
}

TEST(TRQRPDUtilsTest, MasksAllButTheLastTwoCharactersOfAPhoneNumber) {
    EXPECT_EQ(TRQRPDUtils::maskedPhoneNumber("5551234"), "**34");
    EXPECT_EQ(TRQRPDUtils::maskedPhoneNumber("+1 (555) 123-4534"), "**34");
    EXPECT_EQ(TRQRPDUtils::maskedPhoneNumber("4"), "**4");
    EXPECT_EQ(TRQRPDUtils::maskedPhoneNumber(""), "**");
}

TEST(TRQRPDUtilsTest, CardExpiryAgainstTheCurrentMonth) {
    auto noon = platform::Calendar().dateFromComponents(
        {.year = 2026, .month = 5, .day = 15, .hour = 12, .minute = 0, .second = 0});
    ASSERT_TRUE(noon);
    platform::ScopedClock clock(std::make_shared<platform::ManualClock>(*noon));
    const struct {
        const char* expiry;
        bool expired;
    } cases[] = {
        {"05/26", false}, {"04/26", true},  {"13/30", true}, {"00/30", true}, {"01/27", false}, {"12/25", true},
        {"5/26", false},  {"06/26", false}, {"0526", true},  {"", true},      {"ab/cd", true},  {"12/99", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TRQRPDUtils::isCardExpired(c.expiry), c.expired) << c.expiry;
    }
}

TEST(TRQRPDUtilsTest, AddsDaysToNow) {
    auto start = platform::Calendar().dateFromComponents(
        {.year = 2026, .month = 1, .day = 30, .hour = 12, .minute = 0, .second = 0});
    ASSERT_TRUE(start);
    platform::ScopedClock clock(std::make_shared<platform::ManualClock>(*start));
    const auto later = platform::Calendar().components(TRQRPDUtils::dateByAddingDays(3));
    EXPECT_EQ(later.year, 2026);
    EXPECT_EQ(later.month, 2);
    EXPECT_EQ(later.day, 2);
    EXPECT_EQ(later.hour, 12);
}

TEST(TRQRPDUtilsTest, LookUpTreatsNullAsAbsent) {
    const json dictionary = {{"present", "value"}, {"null", nullptr}, {"zero", 0}};
    ASSERT_TRUE(TRQRPDUtils::objectOrNilForKey("present", dictionary));
    EXPECT_EQ(*TRQRPDUtils::objectOrNilForKey("present", dictionary), "value");
    EXPECT_EQ(*TRQRPDUtils::objectOrNilForKey("zero", dictionary), 0);
    EXPECT_FALSE(TRQRPDUtils::objectOrNilForKey("null", dictionary));
    EXPECT_FALSE(TRQRPDUtils::objectOrNilForKey("missing", dictionary));
    EXPECT_FALSE(TRQRPDUtils::objectOrNilForKey("present", json::array({"present"})));
}

TEST(TRQRPDUtilsTest, AvailableWalletOfTheFirstCountryWithThatName) {
    std::vector<std::shared_ptr<TRQRPDCountry>> countries{
        TRQRPDCountry::initWithDictionary(json::parse(R"({"name": "CA", "availableWallets": [{"walletId": 101}]})")),
        TRQRPDCountry::initWithDictionary(json::parse(
            R"({"name": "US", "availableWallets": [{"walletId": 202}, {"walletId": 101, "tenantId": "first"}]})")),
        TRQRPDCountry::initWithDictionary(
            json::parse(R"({"name": "US", "availableWallets": [{"walletId": 101, "tenantId": "second"}]})")),
        TRQRPDCountry::initWithDictionary(json::parse(R"({"name": "MX"})")),
    };
    auto wallet = TRQRPDUtils::availableWalletFormSupportedCountries(countries, "US", "101");
    ASSERT_TRUE(wallet);
    EXPECT_EQ(wallet->tenantId(), "first");
    // Only the first country of the name is searched.
    EXPECT_FALSE(TRQRPDUtils::availableWalletFormSupportedCountries(countries, "US", "303"));
    EXPECT_FALSE(TRQRPDUtils::availableWalletFormSupportedCountries(countries, "MX", "101"));
    EXPECT_FALSE(TRQRPDUtils::availableWalletFormSupportedCountries(countries, "GB", "101"));
    EXPECT_FALSE(TRQRPDUtils::availableWalletFormSupportedCountries({}, "US", "101"));
}

TEST(TRQRPDUtilsTest, SplitsAURLIntoHostAndPath) {
    const std::string url = "https://wallet.example.test:8443/x/y?z=1#top";
    EXPECT_EQ(TRQRPDUtils::hostFromURLString(url), "https://wallet.example.test:8443");
    EXPECT_EQ(TRQRPDUtils::hostFromURLString("https://user:secret@wallet.example.test/x"),
              "https://wallet.example.test");
    EXPECT_EQ(TRQRPDUtils::relativePathFromURLString(url), "/x/y");
    EXPECT_EQ(TRQRPDUtils::hostFromURLString(""), std::nullopt);
    EXPECT_EQ(TRQRPDUtils::hostFromURLString("/only/a/path"), std::nullopt);
}

TEST(TRQRPDUtilsTest, ServiceErrorConversions) {
    TRVServiceError server;
    server.type = TRVServiceErrorType::TRVServiceErrorTypeServer;
    server.code = "ACCOUNT_LOCKED";
    server.message = "Locked";
    EXPECT_EQ(TRQRPDUtils::getLocalizedErrorWithError(server), server);
    EXPECT_EQ(TRQRPDUtils::logInfoForServiceError(server),
              json({{"errorCode", "ACCOUNT_LOCKED"}, {"errorMessage", "Locked"}}));

    TRVServiceError connectivity;
    connectivity.type = TRVServiceErrorType::TRVServiceErrorTypeConnectivity;
    connectivity.code = "NETERROR";
    connectivity.message = "The request timed out.";
    auto localized = TRQRPDUtils::getLocalizedErrorWithError(connectivity);
    EXPECT_EQ(localized.message, TRQUtils::localeProviderText(kTRQRPDNetworkNotReachableKey));
    EXPECT_EQ(localized.code, "NETERROR");
    EXPECT_EQ(TRQRPDUtils::logInfoForServiceError(TRVServiceError()), json::object());
}

class TRQRPDUtilsResourcesTest : public testsupport::SandboxTest {
protected:
    TRQRPDUtilsResourcesTest() : previous_(platform::Bundle::libraryBundle()) {
        platform::Bundle::setLibraryBundle(platform::Bundle::atPath(testsupport::resourceBundlePath()));
    }
    ~TRQRPDUtilsResourcesTest() override { platform::Bundle::setLibraryBundle(previous_); }

    static void writeDownloadedSchema(const std::string& text) {
        std::ofstream(platform::Sandbox::documents() / kCardBrandFileName) << text;
    }

    std::shared_ptr<platform::Bundle> previous_;
    testsupport::TempDirectory emptyBundle_;
};

TEST_F(TRQRPDUtilsResourcesTest, FindsTheResourceBundleInsideTheLibraryBundle) {
    auto resources = TRQRPDUtils::trqResourceBundle();
    ASSERT_TRUE(resources);
    EXPECT_EQ(resources->path().filename(), "TRQRPDResources.bundle");
    EXPECT_EQ(TRQRPDUtils::trqBundle(), platform::Bundle::libraryBundle());

    platform::Bundle::setLibraryBundle(platform::Bundle::atPath(emptyBundle_.path()));
    EXPECT_FALSE(TRQRPDUtils::trqResourceBundle());
    platform::Bundle::setLibraryBundle(nullptr);
    EXPECT_FALSE(TRQRPDUtils::trqResourceBundle());
}

TEST_F(TRQRPDUtilsResourcesTest, RegistersTheBundleFontsOnceInOrder) {
    auto& registry = platform::FontRegistry::shared();
    for (const char* name : {kTRQRPDFontMedium, kTRQRPDFontBold, kTRQRPDFontLight}) {
        registry.unregisterFont(name);
    }
    platform::Bundle::setLibraryBundle(platform::Bundle::atPath(emptyBundle_.path()));
    EXPECT_FALSE(TRQRPDUtils::loadCustomFonts());
    EXPECT_FALSE(registry.isRegistered(kTRQRPDFontMedium));
    EXPECT_FALSE(registry.isRegistered(kTRQRPDFontBold));

    platform::Bundle::setLibraryBundle(platform::Bundle::atPath(testsupport::resourceBundlePath()));
    EXPECT_TRUE(TRQRPDUtils::loadCustomFonts());
    auto names = registry.registeredFontNames();
    const std::vector<std::string> expected{"Quillon-Medium", "Quillon-Bold", "Quillon-Light"};
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()), expected);
    EXPECT_EQ(registry.fileForFont("Quillon-Bold"),
              testsupport::resourceBundlePath() / "TRQRPDResources.bundle" / "Quillon-Bold.ttf");

    EXPECT_FALSE(TRQRPDUtils::loadCustomFonts());
    for (const auto& name : expected) {
        EXPECT_TRUE(registry.isRegistered(name)) << name;
    }
}

TEST_F(TRQRPDUtilsResourcesTest, CardSchemaComesFromTheDownloadElseTheBundle) {
    auto bundled = TRQRPDUtils::loadCardBrandBinDetailsWithFileName(kTRQRPDCardBrandDictionaryFileName);
    ASSERT_TRUE(bundled);
    EXPECT_EQ(bundled->at("cardBrandBins").size(), 7u);

    writeDownloadedSchema(R"({"global": {"cardBrandBins": [{"id": "downloaded", "patterns": "^1"}]}})");
    auto downloaded = TRQRPDUtils::loadCardBrandBinDetailsWithFileName(kTRQRPDCardBrandDictionaryFileName);
    ASSERT_TRUE(downloaded);
    EXPECT_EQ(downloaded->at("cardBrandBins")[0]["id"], "downloaded");
    // The given name only names the bundle's fallback.
    EXPECT_EQ(TRQRPDUtils::loadCardBrandBinDetailsWithFileName("no-such-schema"), downloaded);

    for (const char* damaged : {"{\"global\": {\"cardBrandBins\": [", "[1, 2]", R"({"global": "none"})", ""}) {
        writeDownloadedSchema(damaged);
        EXPECT_EQ(TRQRPDUtils::loadCardBrandBinDetailsWithFileName(kTRQRPDCardBrandDictionaryFileName), bundled)
            << damaged;
        EXPECT_EQ(TRQRPDUtils::loadCardBrandBinDetailsWithFileName("no-such-schema"), std::nullopt) << damaged;
    }
}

}  // namespace
