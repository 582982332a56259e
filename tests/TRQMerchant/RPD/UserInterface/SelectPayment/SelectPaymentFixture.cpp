/*
 * Builds the shared state that the select-payment tests run in. The constructor saves the SDK
 * configuration, wallet and checkout controller it finds, then fills the process-wide contexts
 * with a merchant, a wallet and a 12.34 USD request. Tests then put cards into the SDK context and
 * get a view model wired to the recording coordinator and the scripted biometric handler. Because
 * the contexts are singletons, the destructor lets queued work finish first and then restores what
 * was saved, so one test's state does not reach the next.
 */
#include "tests/TRQMerchant/RPD/UserInterface/SelectPayment/SelectPaymentFixture.h"

#include "TRQMerchant/Checkout/Models/TRQAmount.h"
#include "TRQMerchant/Checkout/Models/TRQCheckoutRequest.h"
#include "TRQMerchant/Checkout/TRQCheckout.h"
#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/UserInterface/SelectPayment/TRQRPDSelectPaymentFeatureVM.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDExceptionManager.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRVCore/Analytics/TRVAnalyticsManager.h"
#include "tests/support/RunLoopHelpers.h"

namespace trqtest {

void ScriptedBiometric::generateKeyPairWithCompletion(const KeyPairCompletion& completion) {
    // The call is counted before the outcome is chosen, so keyPairs() includes failed attempts.
    // The completion runs synchronously, inside this call.
    ++keyPairs_;
    if (publicKey) {
        completion(nullptr, publicKey, std::nullopt);
    } else {
        completion(nullptr, std::nullopt, platform::Error::withDescription("Biometrics", -25293, "no key pair"));
    }
}

// Counts the call and stores no key, so tests can check that storing was requested.
void ScriptedBiometric::storePrivateKey() { ++storedKeys_; }

namespace {

// The fixture's two texts are written last and so win over the same keys in a test's own texts.
// The argument is a copy, which leaves the caller's JSON unchanged.
nlohmann::json withFixtureTexts(nlohmann::json texts) {
    texts["trq_rpd_select_payment_title"] = kSelectPaymentTitleText;
    texts["sdk_err_internal_failure"] = kSelectPaymentInternalFailureText;
    return texts;
}

}  // namespace

SelectPaymentFixture::SelectPaymentFixture() : SelectPaymentFixture(nlohmann::json::object()) {}

// The three previous values are read in the initializer list, before the body replaces them;
// reading them later would save the test's own objects.
SelectPaymentFixture::SelectPaymentFixture(const nlohmann::json& providerTexts)
    : PersistenceFixture(withFixtureTexts(providerTexts), nlohmann::json::object()),
      previousConfiguration_(TRQMerchantSDKContext::context().configuration()),
      previousWallet_(TRQRPDServiceContext::context().wallet()),
      previousCheckout_(TRQMerchantSDKContext::context().checkout()) {
    configuration_ = std::make_shared<TRQConfiguration>();
    configuration_->setLocale(platform::Locale("en_US"));
    configuration_->setMerchantName("Merchant");
    configuration_->setMerchantUserId("merchant-user");
    configuration_->setExpressCheckoutEnabled(false);
    TRQMerchantSDKContext::context().setConfiguration(configuration_);
    TRQRPDFeatureFlags::sharedInstance().setupDefaultConfiguration();

    // This reference is taken before the clearing calls and used after them, so the setup relies
    // on the context object outliving clearContext(). The wallet id is set after the reset, on the
    // wallet the context then holds.
    auto& express = TRQRPDServiceContext::context();
    TRQRPDServiceContext::clearContext();
    TRQRPDServiceContext::resetWallet();
    express.setMerchantAllowedCards(std::nullopt);
    express.wallet()->setWalletId("W-1");
    express.setMerchantInstanceId(std::string("instance-1"));
    express.setMerchantCheckoutId(std::string("checkout-1"));
    express.setMerchantName(std::string("Merchant"));
    express.setMerchantCountryCode(std::string("US"));
    express.setPreferredLocale(platform::Locale("en_US"));

    request_ = std::make_shared<TRQCheckoutRequest>();
    request_->amount = std::make_shared<TRQAmount>();
    request_->amount->setTotal(12.34);
    request_->amount->setCurrencyCode(std::string("USD"));
    request_->amount->setCurrencyNumber(std::string("840"));
    request_->cartId = "cart-1";
    request_->suppress3DS = false;
    // Under these two types the tests' brevant and tesmo cards are accepted and orlanda cards are
    // refused.
    request_->allowedCardTypes = std::set<TRQCardType>{TRQCardType(0), TRQCardType(1)};
    strategy_->setCheckoutRequest(request_);
    checkout_ = TRQCheckout::initWithCheckoutType(strategy_);
    TRQMerchantSDKContext::context().setCheckout(checkout_);
    // A test starts without cards unless it calls setContextCards, and the no-card alert test
    // depends on that.
    TRQMerchantSDKContext::context().setPaymentCards(std::nullopt);
    TRQMerchantSDKContext::context().setAddPaymentMethodHandler(nullptr);
}

// Queued work runs while the test's configuration and cards are still in place. The wallet is put
// back after clearContext(), so the clearing cannot touch the restored value.
SelectPaymentFixture::~SelectPaymentFixture() {
    // Late main-queue work of the view models and the window manager.
    testsupport::drainMain();
    // The view models it was given hold it: let both go.
    coordinator_->shownParams.clear();
    auto& sdk = TRQMerchantSDKContext::context();
    sdk.setCheckout(previousCheckout_);
    sdk.setPaymentCards(std::nullopt);
    sdk.setAddPaymentMethodHandler(nullptr);
    sdk.setConfiguration(previousConfiguration_);
    TRQRPDFeatureFlags::sharedInstance().setupDefaultConfiguration();
    TRVAnalyticsManager::sharedManager().setEnableAnalytics(false);
    TRQRPDExceptionManager::sharedManager()->stopExceptionHandling();
    TRQRPDServiceContext::clearContext();
    TRQRPDServiceContext::context().setMerchantAllowedCards(std::nullopt);
    TRQRPDServiceContext::context().setWallet(previousWallet_);
}

// The id ends the masked number, so walletCard("c1", "brevant") has the number "4111111111c1".
// Tests use that ending to find a card's row, and the brand serves as both network code and name.
TRQRPDSelectPaymentVM::Card SelectPaymentFixture::walletCard(const std::string& id, const std::string& brand,
                                                             bool preferred, bool expired) {
    return TRQRPDPaymentCardBrandInfo::initWithDictionary({{"id", id},
                                                           {"maskedAccountNumber", "4111111111" + id},
                                                           {"expired", expired},
                                                           {"isPreferred", preferred},
                                                           {"networkDetails", {{"code", brand}, {"name", brand}}}});
}

void SelectPaymentFixture::setContextCards(const TRQRPDSelectPaymentVM::Cards& cards) {
    TRQMerchantSDKContext::context().setPaymentCards(cards);
}

std::vector<std::string> SelectPaymentFixture::idsOf(const TRQRPDSelectPaymentVM::Cards& cards) { return ids(cards); }

std::vector<std::string> SelectPaymentFixture::contextIds() {
    return ids(TRQMerchantSDKContext::context().paymentCards());
}

// The caller supplies the services, so it can script replies and inspect requests. A test that
// needs real navigation replaces the recording coordinator afterwards.
std::shared_ptr<TRQRPDSelectPaymentVM> SelectPaymentFixture::makeViewModel(
    const std::shared_ptr<TRQRPDServicesProtocol>& services) {
    auto viewModel = TRQRPDSelectPaymentFeatureVM::initWithSecureToken("ST-1");
    viewModel->setFlowCoordinator(coordinator_);
    viewModel->setServiceCoordinator(services);
    viewModel->setBiometricHandler(biometric_);
    return viewModel;
}

}  // namespace trqtest
