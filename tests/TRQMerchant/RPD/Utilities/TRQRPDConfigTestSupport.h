// Fixtures of the configuration-record tests: the SDK context's global
// configuration and the environment configuration, put back after each test.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "TRQMerchant/RPD/Utilities/TRQRPDGlobalConfig.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRVCore/EnvironmentConfigurations/TRVEnvironmentConfiguration.h"
#include "platform/foundation/Bundle.h"
#include "tests/support/TempDirectory.h"

namespace trqrpdtest {

// Installs `global` as the SDK context's global configuration.
inline void installGlobal(const nlohmann::json& global) {
    TRQMerchantSDKContext::context().setGlobalConfig(TRQRPDGlobalConfig::initWithDictionary(global));
}

class ConfigRecordTest : public ::testing::Test {
protected:
    ConfigRecordTest() : previousGlobal_(TRQMerchantSDKContext::context().globalConfig()) {}

    ~ConfigRecordTest() override {
        TRQMerchantSDKContext::context().setGlobalConfig(previousGlobal_);
        TRVEnvironmentConfiguration::sharedInstance().setFrameworkBundle(
            platform::Bundle::atPath(testsupport::resourceBundlePath()));
    }

    // Makes the environment configuration read `sdkConfig` as its "SDKConfig".
    void useSDKConfig(const nlohmann::json& sdkConfig) {
        const auto folder = bundles_.path() / std::to_string(++bundleCount_);
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "Info.json") << nlohmann::json{{"SDKConfig", sdkConfig}}.dump();
        TRVEnvironmentConfiguration::sharedInstance().setFrameworkBundle(platform::Bundle::atPath(folder));
    }

private:
    std::shared_ptr<const TRQRPDGlobalConfig> previousGlobal_;
    testsupport::TempDirectory bundles_;
    int bundleCount_ = 0;
};

}  // namespace trqrpdtest
