// A test fixture for the express models and requests: the process-wide SDK
// context gets a merchant configuration (locale "en_US", merchant user id
// "merchant-user") and no countries or wallet override (none is left
// afterwards either), and the express checkout context starts empty with a
// new wallet. The configuration and countries are put back afterwards.
#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"

class TRQConfiguration;
class TRQRPDWallet;

namespace trqtest {

class TRQRPDMerchantFixture : public ::testing::Test {
protected:
    TRQRPDMerchantFixture();
    ~TRQRPDMerchantFixture() override;

    // Fails the test when the text of `log` holds any of `secrets`.
    static void expectNoSecrets(const nlohmann::json& log, std::initializer_list<std::string> secrets);

    // Replaces the merchant user id of the configuration (nothing: none).
    void setMerchantUserId(std::optional<std::string> userId);
    const std::shared_ptr<TRQConfiguration>& configuration() const { return configuration_; }

private:
    std::shared_ptr<TRQConfiguration> configuration_;
    std::shared_ptr<TRQConfiguration> previousConfiguration_;
    TRQMerchantSDKContext::Countries previousCountries_;
    std::shared_ptr<TRQRPDWallet> previousExpressWallet_;
};

}  // namespace trqtest
