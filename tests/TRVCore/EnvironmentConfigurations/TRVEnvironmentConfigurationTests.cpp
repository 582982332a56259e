#include "TRVCore/EnvironmentConfigurations/TRVEnvironmentConfiguration.h"

#include <fstream>

#include <gtest/gtest.h>

#include "platform/foundation/Bundle.h"
#include "tests/support/TempDirectory.h"

namespace {

class EnvironmentConfigurationTest : public ::testing::Test {
protected:
    std::shared_ptr<platform::Bundle> bundleWithInfo(const std::string& infoText) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the bundle is opened. Each call overwrites the same file, which lets one test load
        // several texts in turn.
        std::ofstream(dir_.path() / "Info.json") << infoText;
        return platform::Bundle::atPath(dir_.path());
    }

    testsupport::TempDirectory dir_;
    TRVEnvironmentConfiguration configuration_;
};

TEST_F(EnvironmentConfigurationTest, ReadsEveryFieldAndAddsTheScheme) {
    // The port and path in the first host show that the prefix is added and the rest is kept; the
    // capitals in the last two values give the lowercasing something to do.
    configuration_.setFrameworkBundle(bundleWithInfo(R"({"SDKConfig": {
        "CHECKOUTSDK_VERSION": "2.1.0", "CANONICALSDK_VERSION": "2.1",
        "FENDRELHOST": "content.example.test:8443/base", "FENDRELWALLETHOST": "wallet.example.test",
        "ENVIRONMENT": "Production", "ZBK_CRYPTO_CERTIFICATE": "ZBK-Prod.CER"}})"));

    EXPECT_EQ(configuration_.checkoutSDKVersion(), "2.1.0");
    EXPECT_EQ(configuration_.canonicalSDKVersion(), "2.1");
    EXPECT_EQ(configuration_.fendrelHost(), "https://content.example.test:8443/base");
    EXPECT_EQ(configuration_.walletHost(), "https://wallet.example.test");
    EXPECT_EQ(configuration_.environment(), "production");
    EXPECT_EQ(configuration_.zbkCryptoCertificate(), "zbk-prod.cer");
    // The dictionary keeps the value as written, without the scheme that walletHost() adds.
    EXPECT_EQ(configuration_.configDictionary().at("FENDRELWALLETHOST"), "wallet.example.test");
}

TEST_F(EnvironmentConfigurationTest, AbsentKeysLeaveFieldsEmpty) {
    configuration_.setFrameworkBundle(bundleWithInfo(R"({"SDKConfig": {"FENDRELHOST": "content.example.test"}})"));

    EXPECT_EQ(configuration_.fendrelHost(), "https://content.example.test");
    EXPECT_EQ(configuration_.walletHost(), std::nullopt);
    EXPECT_EQ(configuration_.environment(), std::nullopt);
    EXPECT_EQ(configuration_.zbkCryptoCertificate(), std::nullopt);
}

TEST_F(EnvironmentConfigurationTest, AbsentContentHostGivesNoHost) {
    configuration_.setFrameworkBundle(bundleWithInfo(R"({"SDKConfig": {"ENVIRONMENT": "qa"}})"));

    EXPECT_EQ(configuration_.fendrelHost(), std::nullopt);
    EXPECT_EQ(configuration_.environment(), "qa");
}

TEST_F(EnvironmentConfigurationTest, MalformedInfoGivesEmptyFields) {
    // The texts fail at successive depths: no JSON, JSON that is no object, a section that is no
    // object, and a proper section whose values are a number, a null and an array.
    const char* cases[] = {
        "not json at all",
        R"(["SDKConfig"])",
        R"({"SDKConfig": "a string"})",
        R"({"SDKConfig": {"FENDRELHOST": 42, "ENVIRONMENT": null, "CHECKOUTSDK_VERSION": ["1"]}})",
    };
    for (const char* info : cases) {
        SCOPED_TRACE(info);
        // A valid host is loaded first, so an empty field afterwards proves that the old value was
        // cleared and not just never set.
        configuration_.setFrameworkBundle(bundleWithInfo(R"({"SDKConfig": {"FENDRELHOST": "stale.test"}})"));
        configuration_.setFrameworkBundle(bundleWithInfo(info));
        EXPECT_EQ(configuration_.fendrelHost(), std::nullopt);
        EXPECT_EQ(configuration_.environment(), std::nullopt);
        EXPECT_EQ(configuration_.checkoutSDKVersion(), std::nullopt);
    }
    // A null bundle is accepted as well and gives no host.
    configuration_.setFrameworkBundle(nullptr);
    EXPECT_EQ(configuration_.fendrelHost(), std::nullopt);
}

TEST_F(EnvironmentConfigurationTest, DescriptionNamesEveryField) {
    // Only three of the six fields are given, so the text shows both real values and "(null)".
    configuration_.setFrameworkBundle(
        bundleWithInfo(R"({"SDKConfig": {"CHECKOUTSDK_VERSION": "1", "FENDRELHOST": "h.test", "ENVIRONMENT": "QA"}})"));
    const std::string text = configuration_.description();

    // Searching backwards from position 0 tests the start only. The address differs between runs,
    // so the comparison stops after "0x".
    EXPECT_EQ(text.rfind("<TRVEnvironmentConfiguration: 0x", 0), 0u) << text;
    EXPECT_NE(text.find(", Checkout SDK Version: 1, Canonical SDK Version: (null), Fendrel Host: https://h.test,"
                        " Wallet Host: (null), Environment: qa, ZBK CryptoCertificate: (null)"),
              std::string::npos)
        << text;
    EXPECT_NE(text.back(), '>');
}

// Runs without the fixture because it reads the shipped resources and writes nothing.
TEST(EnvironmentConfigurationBundleTest, ShippedBundleNamesTestHostsOnly) {
    TRVEnvironmentConfiguration configuration;
    configuration.setFrameworkBundle(platform::Bundle::atPath(testsupport::resourceBundlePath()));

    // These two stop the test, because the lines below dereference both hosts.
    ASSERT_TRUE(configuration.fendrelHost().has_value());
    ASSERT_TRUE(configuration.walletHost().has_value());
    // The top-level domain .test is reserved for testing. The suffix check also rejects a host
    // followed by a port or path.
    EXPECT_TRUE(configuration.fendrelHost()->ends_with(".test")) << *configuration.fendrelHost();
    EXPECT_TRUE(configuration.walletHost()->ends_with(".test")) << *configuration.walletHost();
    EXPECT_TRUE(configuration.checkoutSDKVersion().has_value());
    EXPECT_TRUE(configuration.environment().has_value());
}

}  // namespace
