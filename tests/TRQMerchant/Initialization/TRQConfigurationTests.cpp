/*
 * Checks the merchant configuration on its own, without starting anything: the defaults of a new
 * object, the order in which validation examines its fields, and its text form. The validation
 * test builds a fresh configuration for each table row through the setters, then compares both the
 * verdict and the reported error with the row's expected text.
 */
#include "TRQMerchant/Initialization/TRQConfiguration.h"

#include <gtest/gtest.h>

#include "TRQMerchant/SupportingComponents/Utility/TRQConstants.h"
#include "TRVCore/EnvironmentConfigurations/TRVEnvironmentConfiguration.h"
#include "tests/TRQMerchant/TRQTextsFixture.h"

namespace {

using S = std::optional<std::string>;

class TRQConfigurationTest : public trqtest::TRQTextsFixture {};

TEST_F(TRQConfigurationTest, ANewConfigurationCarriesTheCanonicalVersionAndNoExpressCheckout) {
    const auto canonical = TRVEnvironmentConfiguration::sharedInstance().canonicalSDKVersion();
    ASSERT_TRUE(canonical.has_value());
    const TRQConfiguration configuration;
    EXPECT_EQ(configuration.version(), canonical);
    EXPECT_FALSE(configuration.expressCheckoutEnabled());
}

TEST_F(TRQConfigurationTest, ChecksNameThenUserIdThenLocaleAndReportsTheFirstFailure) {
    struct Case {
        const char* name;
        S merchantName;
        bool express;
        S userId;
        S locale;
        // Empty when the configuration is valid.
        std::string description;
    };
    // An absent value reports two texts and a blank one only the first: no name gives
    // invalid(payToName)null(payToName), while a space and a line break give invalid(payToName).
    // Rows with two faults pin the order, since an empty name without a locale reports the name
    // alone. A blank user id is a fault only while express checkout is on.
    const Case cases[] = {
        {"valid without express and user id", "Shop", false, std::nullopt, "en_US", ""},
        {"valid with express", "Shop", true, "u-1", "en_US", ""},
        {"blank name", " \n", false, std::nullopt, "en_US", "invalid(payToName)"},
        {"absent name", std::nullopt, false, std::nullopt, "en_US", "invalid(payToName)null(payToName)"},
        {"blank name before missing locale", "", false, std::nullopt, std::nullopt, "invalid(payToName)"},
        {"express without user id", "Shop", true, std::nullopt, std::nullopt, "invalid(userId)null(userId)"},
        {"express with blank user id", "Shop", true, "\t", "en_US", "invalid(userId)"},
        {"user id blank but express off", "Shop", false, " ", "en_US", ""},
        {"no locale", "Shop", false, std::nullopt, std::nullopt, "invalid(locale)null(locale)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRQConfiguration configuration;
        configuration.setMerchantName(c.merchantName);
        configuration.setExpressCheckoutEnabled(c.express);
        configuration.setMerchantUserId(c.userId);
        // Without a locale the setter is not called at all, so the row tests the state a new
        // configuration starts in.
        if (c.locale) {
            configuration.setLocale(platform::Locale(*c.locale));
        }
        std::optional<platform::Error> error;
        const bool valid = configuration.isValidConfiguration(&error);
        EXPECT_EQ(valid, c.description.empty());
        // The error argument is optional: a null pointer must give the same verdict.
        EXPECT_EQ(configuration.isValidConfiguration(nullptr), valid);
        if (c.description.empty()) {
            EXPECT_FALSE(error.has_value());
            continue;
        }
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->domain(), TRQMerchantSDKInitializationErrorDomain);
        EXPECT_EQ(error->code(), 10002);
        EXPECT_EQ(error->localizedDescription(), c.description);
    }
}

TEST_F(TRQConfigurationTest, DescriptionListsTheFields) {
    TRQConfiguration configuration;
    configuration.setVersion("2.1.0");
    // Given with a hyphen, the locale must appear with an underscore in the text below.
    configuration.setLocale(platform::Locale("en-US"));
    configuration.setMerchantName("Shop");
    configuration.setMerchantCountryCode("US");
    const std::string text = configuration.description();
    // With position 0, rfind can match only at the very start. The address after 0x differs
    // between objects, so it is left out of the comparison.
    EXPECT_EQ(text.rfind("<TRQConfiguration: 0x", 0), 0u) << text;
    EXPECT_NE(text.find(",\n SDK Version: 2.1.0,\n Locale: en_US,\n PayToName : Shop, \n merchantUserId : (null), "
                        "\n merchantCountryCode : US"),
              std::string::npos)
        << text;
}

}  // namespace
