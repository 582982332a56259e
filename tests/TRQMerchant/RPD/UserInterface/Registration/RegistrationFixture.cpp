/*
 * Gives registration view-model tests a known starting state and drives one enrolment through it.
 * The constructor loads a country, a wallet, card brands and legal versions into process-wide
 * contexts, and the destructor clears or restores them. A test scripts replies on the fake
 * services, builds a view model, fills its form, presses Continue and then waits, because the
 * outcome arrives through callbacks_ and not as a return value. Tests that loop over cases call
 * startOver between them, which swaps in a fresh checkout, fake and callback record.
 */
#include "tests/TRQMerchant/RPD/UserInterface/Registration/RegistrationFixture.h"

#include <fstream>

#include "TRQMerchant/Checkout/TRQCheckout.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentManager.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDRegisterAndCheckoutRequest.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDRegisterPinRequest.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDRegisterWalletRequest.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDVerifyCardRequest.h"
#include "TRQMerchant/RPD/UserInterface/Registration/TRQRPDRegistrationFeatureVM.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDAvailableWallet.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCardBrandProvider.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCountry.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "tests/support/RunLoopHelpers.h"
#include "tests/support/TempDirectory.h"

namespace trqtest {

namespace {

// Evaluated as the base constructor's argument, before any member of this class exists, so it may
// use constants but not fixture state.
nlohmann::json registrationTexts() {
    return {{"trq_rpd_registration_tc_pp_desc", kRegistrationTermsFormat},
            {"trq_rpd_registration_terms_conditions", "Terms of Use"},
            {"trq_rpd_registration_privacy_policy", "Privacy Policy"},
            {"trq_rpd_validation_cardnumber", "Enter %@ digits"},
            {"trq_rpd_addcard_validation_cvv_minlimit", "Enter %@ digits of the code"},
            {"trq_rpd_addcard_validation_cvv_maxlimit", "The code is too long"},
            {"trq_rpd_validation_cardbrand_invalid", "This card is not accepted here"}};
}

nlohmann::json librarySchema() {
    // A missing file gives an empty stream, on which parse throws, so the fixture fails to
    // construct instead of running without brands.
    std::ifstream file(testsupport::resourceBundlePath() / "TRQRPDResources.bundle" / "default-card-schema.json");
    const auto schema = nlohmann::json::parse(file);
    // The brands may sit under "global" or at the top level. The contains check has to come first,
    // because operator[] on a const json needs the key to exist.
    return schema.contains("global") ? schema["global"] : schema;
}

}  // namespace

// The brand provider and the legal service are read here, before the body replaces them, so that
// the destructor can hand back the same objects.
RegistrationFixture::RegistrationFixture()
    : SelectPaymentFixture(registrationTexts()),
      previousBrands_(TRQMerchantSDKContext::context().cardBrandProvider()),
      previousLegalServices_(TRQRPDLegalContentManager::sharedManager().serviceCoordinator()) {
    auto& sdk = TRQMerchantSDKContext::context();
    // The phone pattern counts dashes as well as digits: "555-010-1234" is 12 characters long and
    // just fits {10,12}. The national ID is optional, which is why fillForm can leave it out.
    country_ = TRQRPDCountry::initWithDictionary(
        {{"name", "US"},
         {"phoneProperties", {{"countryCode", "+1"}, {"regex", "^[0-9-]{10,12}$"}, {"allowLeadingZero", true}}},
         {"addressProperties", {{"isPostalCodeRequired", true}, {"postalCodeRegex", "^[0-9]{5}$"}}},
         {"nationalIDProperties",
          {{"isNationalIDRequired", false},
           {"nationalIDRegex", "^[0-9]{3}-[0-9]{2}-[0-9]{4}$"},
           {"nationalIDFormat", "ddd-dd-dddd"}}}});
    sdk.setRpdSupportedCountries({country_});
    sdk.setMerchantSupportedRPDCountry(country_);
    sdk.setUserSelectedCountry(nullptr);
    sdk.setFendrelAvailableWallet(TRQRPDAvailableWallet::initWithDictionary(
        {{"walletId", "101"}, {"passwordPolicy", {{"minPasswordLength", 8}, {"maxPasswordLength", 12}}}}));
    sdk.setCardBrandProvider(TRQRPDCardBrandProvider::initWithDictionary(librarySchema()));

    TRQRPDServiceContext::context().setMerchantUserId(std::string("merchant-user"));
    auto& legal = TRQRPDLegalContentManager::sharedManager();
    // The shared manager is given this particular fake. Whoever replaces services_ must set it
    // here again, as startOver does.
    legal.setServiceCoordinator(services_);
    legal.setTermsOfUseVersion(std::string("3.0"));
    legal.setPrivacyPolicyVersion(std::string("2.1"));
}

RegistrationFixture::~RegistrationFixture() {
    // Pending answers are finished first and the main queue is drained second, since an answer may
    // queue a callback. Those callbacks capture this fixture, so they have to run while it still
    // exists.
    services_->waitUntilAnswered();
    testsupport::drainMain();
    auto& sdk = TRQMerchantSDKContext::context();
    sdk.setRpdSupportedCountries({});
    sdk.setMerchantSupportedRPDCountry(nullptr);
    sdk.setUserSelectedCountry(nullptr);
    sdk.setFendrelAvailableWallet(nullptr);
    // Brands and the legal service return to their captured values; the settings around them are
    // simply emptied.
    sdk.setCardBrandProvider(previousBrands_);
    auto& legal = TRQRPDLegalContentManager::sharedManager();
    legal.setServiceCoordinator(previousLegalServices_);
    legal.setTermsOfUseVersion(std::nullopt);
    legal.setPrivacyPolicyVersion(std::nullopt);
    // addPaymentMethodMode may have set this flag, and startOver deliberately carries it along, so
    // it is cleared here to keep it from the next test.
    TRQRPDServiceContext::context().setIsAddFendrelPaymentMethod(false);
}

// With null services the view model gets the fake that is current at this moment. startOver does
// not rewire existing view models, so call this again after it.
std::shared_ptr<TRQRPDRegistrationVM> RegistrationFixture::makeRegistration(
    std::shared_ptr<TRQRPDServicesProtocol> services) {
    std::shared_ptr<TRQRPDRegistrationVM> viewModel = TRQRPDRegistrationFeatureVM::init();
    viewModel->setFlowCoordinator(coordinator_);
    viewModel->setServiceCoordinator(services ? std::move(services) : services_);
    viewModel->setBiometricHandler(biometric_);
    return viewModel;
}

// The form is filled through the validation calls themselves; there are no separate setters for
// the text fields. A failed ASSERT leaves this function but not the calling test, which has to
// check for fatal failures itself.
void RegistrationFixture::fillForm(TRQRPDRegistrationVM& viewModel) {
    TRQRPDRegistrationVM::Message message;
    // The country comes first because the phone check below is passed selectedCountry().
    viewModel.setUserSelectedCountry(TRQMerchantSDKContext::context().merchantSupportedRPDCountry());
    ASSERT_TRUE(viewModel.isValidFirstName(std::string("Jane"), message));
    ASSERT_TRUE(viewModel.isValidLastName(std::string("Doe"), message));
    ASSERT_TRUE(viewModel.isValidPhoneNumber(std::string("555-010-1234"), viewModel.selectedCountry(), message))
        << message.value_or("");
    ASSERT_TRUE(viewModel.isValidEmail(std::string("jane.doe@example.com"), message));
    // Nine characters, inside the configured range of 8 to 12.
    ASSERT_TRUE(viewModel.isValidPassword(std::string("Secret12!"), message)) << message.value_or("");
    viewModel.brandImageForCardNumber(kRegistrationCardNumber);
    ASSERT_TRUE(viewModel.isValidCardNumber(std::string(kRegistrationCardNumber), message)) << message.value_or("");
    ASSERT_TRUE(viewModel.isValidExpiryDate(std::string("12/30"), &message));
    ASSERT_TRUE(viewModel.isValidCVV(std::string("123"), message));
    ASSERT_TRUE(viewModel.isValidZip(std::string("94105"), message));
}

// The result may come after this returns, so follow it with waitForCallback. Both lambdas capture
// this fixture, which must outlive them.
void RegistrationFixture::pressContinue(TRQRPDRegistrationVM& viewModel, bool express) {
    viewModel.switchExpressEnabled(express);
    viewModel.performVerifyCard(
        [this] {
            callbacks_.calls.push_back("success");
            // Once one callback arrives off the main thread, onMain stays false until callbacks_
            // is reset.
            callbacks_.onMain = callbacks_.onMain && platform::RunLoop::isMainThread();
            callbacks_.handOffsAtSuccess = strategy_->responses.size();
        },
        [this](std::optional<TRVServiceError> error) {
            // An error with code "X" is recorded as "failure X", one without a code as "failure "
            // with the trailing space, and a missing error as "failure without error". The code is
            // read here, before the error is moved away below.
            callbacks_.calls.push_back(error ? "failure " + error->code.value_or("") : "failure without error");
            callbacks_.onMain = callbacks_.onMain && platform::RunLoop::isMainThread();
            callbacks_.error = std::move(error);
        });
}

// The condition already holds if an earlier callback is still recorded, so reset callbacks_ before
// waiting for a second press.
bool RegistrationFixture::waitForCallback() {
    return testsupport::waitOnMain([&] { return !callbacks_.calls.empty(); });
}

// The wallet id "101" matches the wallet configured in the constructor; change the two together.
nlohmann::json RegistrationFixture::verifyCardReply() {
    return {
        {"status", "VERIFIED"},
        {"walletDetails", {{"walletId", "101"}, {"walletName", "Fendrel"}, {"cardVerificationStatus", "VERIFIED"}}}};
}

namespace {

// The mask ends in 1111, the last four digits of kRegistrationCardNumber.
nlohmann::json registeredCard() {
    return {{"id", "card-9"},
            {"maskedAccountNumber", "\u2022\u2022\u2022\u2022 1111"},
            {"expired", false},
            {"isPreferred", true},
            {"networkDetails", {{"code", "brevant"}, {"name", "Brevant"}}}};
}

nlohmann::json endpoints() {
    return {{"sendOtpUrl", "https://wallet.example/otp/send"}, {"verifyOtpUrl", "https://wallet.example/otp/verify"}};
}

}  // namespace

// Changes are applied as a JSON merge patch: a given value replaces the default, nested objects
// merge key by key, and null removes a key. Passing {"secureToken": null} therefore yields a reply
// with no token at all.
nlohmann::json RegistrationFixture::registerWalletReply(const nlohmann::json& changes) {
    nlohmann::json reply = {{"walletAccountStatus", "ACTIVE"},
                            {"secureToken", "ST-REG"},
                            {"pairingTransactionId", "PAIR-REG"},
                            {"paymentCardsDetails", registeredCard()},
                            {"walletServerEndpoints", endpoints()}};
    reply.merge_patch(changes);
    return reply;
}

// Carries a transaction and a checkout URL where the plain registration reply has a secure token.
// TX-REG occurs in both fields, so a change to one does not alter the other.
nlohmann::json RegistrationFixture::registerAndCheckoutReply(const nlohmann::json& changes) {
    nlohmann::json reply = {{"walletAccountStatus", "ACTIVE"},
                            {"pairingTransactionId", "PAIR-REG"},
                            {"transactionId", "TX-REG"},
                            {"checkoutResourceUrl", "https://wallet.example/checkout/TX-REG"},
                            {"paymentCardsDetails", registeredCard()},
                            {"walletServerEndpoints", endpoints()}};
    reply.merge_patch(changes);
    return reply;
}

void RegistrationFixture::startOver() {
    // The old fake is settled before anything is replaced; otherwise a late callback could be
    // recorded as part of the next case.
    services_->waitUntilAnswered();
    testsupport::drainMain();
    // The mode chosen by the test survives: without the flag the merchant's request is put back,
    // with it the strategy stays without one.
    if (TRQRPDServiceContext::context().isAddFendrelPaymentMethod()) {
        addPaymentMethodMode();
    } else {
        strategy_->setCheckoutRequest(request_);
    }
    checkout_ = TRQCheckout::initWithCheckoutType(strategy_);
    TRQMerchantSDKContext::context().setCheckout(checkout_);
    // The new fake starts with no scripted replies, so it has to be registered with the legal
    // manager and scripted again.
    services_ = std::make_shared<FakeRPDServices>();
    TRQRPDLegalContentManager::sharedManager().setServiceCoordinator(services_);
    answerEnrolment();
    callbacks_ = {};
    // The coordinator is kept across cases, so its recordings are cleared by hand.
    coordinator_->calls.clear();
    coordinator_->shownParams.clear();
}

// Stays in force through startOver, until the fixture is destroyed.
void RegistrationFixture::addPaymentMethodMode() {
    TRQRPDServiceContext::context().setIsAddFendrelPaymentMethod(true);
    TRQRPDServiceContext::context().setMerchantAllowedCards(TRQRPDServiceContext::CardTypes{TRQCardType(0)});
    strategy_->setCheckoutRequest(nullptr);
}

// Replies are keyed by request type. Both registration variants are scripted, so an enrolment is
// answered whether or not it includes checkout.
void RegistrationFixture::answerEnrolment() {
    services_->answer<TRQRPDVerifyCardRequest>(verifyCardReply());
    services_->answer<TRQRPDRegisterWalletRequest>(registerWalletReply());
    services_->answer<TRQRPDRegisterAndCheckoutRequest>(registerAndCheckoutReply());
    services_->answer<TRQRPDRegisterPinRequest>(nlohmann::json{{"credentialId", "CRED-1"}});
}

}  // namespace trqtest
