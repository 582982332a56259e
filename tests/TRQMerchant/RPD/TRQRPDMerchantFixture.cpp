/*
 * Puts the process-wide SDK and express contexts into a known state for a test and gives back what
 * it saved. The constructor reads the configuration, countries and express wallet before it
 * overwrites them, and the destructor restores those three.
 */
#include "tests/TRQMerchant/RPD/TRQRPDMerchantFixture.h"

#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDAvailableWallet.h"

namespace trqtest {

TRQRPDMerchantFixture::TRQRPDMerchantFixture() {
    auto& sdk = TRQMerchantSDKContext::context();
    previousConfiguration_ = sdk.configuration();
    previousCountries_ = sdk.rpdSupportedCountries();
    // Has to be read before resetWallet below, or the fixture would save its own new wallet.
    previousExpressWallet_ = TRQRPDServiceContext::context().wallet();

    configuration_ = std::make_shared<TRQConfiguration>();
    configuration_->setLocale(platform::Locale("en_US"));
    configuration_->setMerchantName("Merchant");
    configuration_->setMerchantUserId("merchant-user");
    sdk.setConfiguration(configuration_);
    sdk.setRpdSupportedCountries({});
    sdk.setFendrelAvailableWallet(nullptr);

    TRQRPDServiceContext::clearContext();
    TRQRPDServiceContext::context().setMerchantUserId(std::nullopt);
    TRQRPDServiceContext::context().setMerchantAllowedCards(std::nullopt);
    TRQRPDServiceContext::resetWallet();
}

TRQRPDMerchantFixture::~TRQRPDMerchantFixture() {
    auto& sdk = TRQMerchantSDKContext::context();
    sdk.setConfiguration(previousConfiguration_);
    sdk.setRpdSupportedCountries(previousCountries_);
    sdk.setFendrelAvailableWallet(nullptr);
    TRQRPDServiceContext::clearContext();
    // Follows clearContext, so the clearing cannot undo the restored wallet.
    TRQRPDServiceContext::context().setWallet(previousExpressWallet_);
}

void TRQRPDMerchantFixture::expectNoSecrets(const nlohmann::json& log, std::initializer_list<std::string> secrets) {
    const std::string text = log.dump();
    for (const auto& secret : secrets) {
        // An empty secret is found at position 0 and would fail the check, so pass non-empty text.
        EXPECT_EQ(text.find(secret), std::string::npos) << "\"" << secret << "\" in " << text;
    }
}

void TRQRPDMerchantFixture::setMerchantUserId(std::optional<std::string> userId) {
    configuration_->setMerchantUserId(std::move(userId));
}

}  // namespace trqtest
