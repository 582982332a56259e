// The registration view model against the sandbox wallet server on
// loopback, with the real service client: the sealed verify-card and
// register requests as the wallet opens them, and the PIN registered with the
// secure token the registration was given.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TRQMerchant/Checkout/Models/TRQAmount.h"
#include "TRQMerchant/Checkout/Models/TRQCheckoutRequest.h"
#include "TRQMerchant/Checkout/TRQCheckout.h"
#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/Model/TRQRPDUserDetail.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentManager.h"
#include "TRQMerchant/RPD/UserInterface/Registration/TRQRPDRegistrationFeatureVM.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDAvailableWallet.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCardBrandProvider.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCountry.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDExceptionManager.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "sandbox/WalletServer.h"
#include "tests/TRQMerchant/RPD/RPDService/WalletServiceFixture.h"
#include "tests/TRQMerchant/RPD/UserInterface/Registration/RegistrationFixture.h"
#include "tests/TRQMerchant/RPD/UserInterface/SelectPayment/SelectPaymentFixture.h"
#include "tests/support/RunLoopHelpers.h"
#include "tests/support/TestPKI.h"

namespace {

using nlohmann::json;
using sandbox::WalletOperation;
using sandbox::WalletOutcome;

// The SDK's contexts, feature flags and legal content manager are process-wide singletons, so what
// the constructor writes there outlasts a test unless the destructor puts it back or clears it. A
// setting added to one belongs in the other too.
class TRQRPDRegistrationWalletServerTest : public trqtest::WalletServiceFixture {
protected:
    // The previous checkout is read in the initializer list because the body replaces it with the
    // test's own. The wallet server member is already constructed by then, so the body can ask it
    // for its host and port.
    TRQRPDRegistrationWalletServerTest() : previousCheckout_(TRQMerchantSDKContext::context().checkout()) {
        setWalletHost(wallet_.hostAndPort());
        auto& sdk = TRQMerchantSDKContext::context();
        sdk.configuration()->setMerchantUserId("merchant-user");
        sdk.configuration()->setExpressCheckoutEnabled(false);
        TRQRPDFeatureFlags::sharedInstance().setupDefaultConfiguration();
        // Set after the defaults are loaded, so that loading them cannot overwrite it. A test that
        // needs another flag sets it in its own body, before pressing Continue.
        TRQRPDFeatureFlags::sharedInstance().setBiometricsEnabled(false);
        auto& express = TRQRPDServiceContext::context();
        express.setMerchantCheckoutId(std::string("checkout-1"));
        express.setMerchantName(std::string("Merchant"));
        express.setMerchantCountryCode(std::string("US"));
        express.setPreferredLocale(platform::Locale("en_US"));
        TRQRPDLegalContentManager::sharedManager().setTermsOfUseVersion(std::string("3.0"));
        TRQRPDLegalContentManager::sharedManager().setPrivacyPolicyVersion(std::string("2.1"));

        auto request = std::make_shared<TRQCheckoutRequest>();
        request->amount = std::make_shared<TRQAmount>();
        // The total is a floating-point 20.0, while the tests compare with the integer 20. The
        // JSON library compares numbers by value across the two kinds, so both forms match.
        request->amount->setTotal(20.0);
        request->amount->setCurrencyCode(std::string("USD"));
        request->amount->setCurrencyNumber(std::string("840"));
        request->cartId = "cart-7";
        request->suppress3DS = true;
        request->allowedCardTypes = std::set<TRQCardType>{TRQCardType(0)};
        strategy_->setCheckoutRequest(request);
        sdk.setCheckout(TRQCheckout::initWithCheckoutType(strategy_));

        // The pattern allows 10 to 12 digits or dashes. The form's 555-010-7777 has 12 characters,
        // so it passes at the upper limit, and goes out as the 10 digits 5550107777.
        country_ = TRQRPDCountry::initWithDictionary(
            {{"name", "US"}, {"phoneProperties", {{"countryCode", "+1"}, {"regex", "^[0-9-]{10,12}$"}}}});
        sdk.setMerchantSupportedRPDCountry(country_);
        previousBrands_ = sdk.cardBrandProvider();
        // The one brand takes numbers that start with 4, have 16 digits and carry a 3-digit code.
        // The form's 4111 1111 1111 1111 with 123 fits it once the spaces are gone.
        sdk.setCardBrandProvider(TRQRPDCardBrandProvider::initWithDictionary(
            json{{"cardBrandBins",
                  {{{"id", "brevant"}, {"patterns", "/^4/"}, {"accountNumberLengths", {16}}, {"cvcLength", 3}}}}}));

        // Created last, when the checkout, country, card brands and legal versions it works with
        // are in place.
        viewModel_ = TRQRPDRegistrationFeatureVM::init();
        viewModel_->setFlowCoordinator(coordinator_);
    }
    ~TRQRPDRegistrationWalletServerTest() override {
        // The view model goes first and the main queue is drained after it, so callbacks still
        // queued run while the server, the coordinator and the recorded calls exist. Only then is
        // the server stopped.
        viewModel_ = nullptr;
        testsupport::drainMain();
        // The PIN screen's view model it keeps holds the coordinator.
        coordinator_->shownParams.clear();
        wallet_.stop();
        auto& sdk = TRQMerchantSDKContext::context();
        // The checkout and the brand provider return to what they were before the test. The
        // country, the cards and the legal versions are cleared instead, and the flags go back to
        // their defaults.
        sdk.setCheckout(previousCheckout_);
        sdk.setCardBrandProvider(previousBrands_);
        sdk.setMerchantSupportedRPDCountry(nullptr);
        sdk.setPaymentCards(std::nullopt);
        TRQRPDLegalContentManager::sharedManager().setTermsOfUseVersion(std::nullopt);
        TRQRPDLegalContentManager::sharedManager().setPrivacyPolicyVersion(std::nullopt);
        TRQRPDFeatureFlags::sharedInstance().setupDefaultConfiguration();
        TRQRPDExceptionManager::sharedManager()->stopExceptionHandling();
    }

    // Fills the form for a shopper with the address `email` and presses
    // Continue; true once a callback came. The wallet's own shopper is
    // taken, so the default is a new one.
    bool pressContinue(const std::string& email = "ada.new@example.com") {
        TRQRPDRegistrationVM::Message message;
        viewModel_->setUserSelectedCountry(country_);
        // These checks also store what they are given: the values passed here are the ones the
        // tests later find in the requests. Results that are not checked here are dropped on
        // purpose, since the request shows whether the value was kept.
        viewModel_->isValidFirstName(std::string("Jane"), message);
        viewModel_->isValidLastName(std::string("Doe"), message);
        viewModel_->isValidEmail(email, message);
        EXPECT_TRUE(viewModel_->isValidPhoneNumber(std::string("555-010-7777"), country_, message));
        viewModel_->isValidPassword(std::string("Secret12!"), message);
        // The returned image is not used. The call stands before the number check, as the brand is
        // looked up while a number is being entered.
        viewModel_->brandImageForCardNumber("4111111111111111");
        EXPECT_TRUE(viewModel_->isValidCardNumber(std::string("4111 1111 1111 1111"), message)) << message.value_or("");
        // The two-digit year is widened on the way out: 12/30 is sent as month 12 and year 2030.
        viewModel_->isValidExpiryDate(std::string("12/30"), nullptr);
        viewModel_->isValidCVV(std::string("123"), message);
        viewModel_->performVerifyCard([this] { calls_.push_back("success"); },
                                      [this](std::optional<TRVServiceError> error) {
                                          // An error without a code, or no error at all, is
                                          // recorded as "failure " with the space at its end, and
                                          // a test has to compare with exactly that.
                                          calls_.push_back("failure " + (error ? error->code.value_or("") : ""));
                                      });
        // Any recorded call ends the wait, success or failure, so the caller must still look at
        // calls_. If nothing comes within 15 seconds the result is false.
        return testsupport::waitOnMain([&] { return !calls_.empty(); }, std::chrono::seconds(15));
    }

    // Declared first, so it is built before the constructor body asks for its address and
    // destroyed after the other members of this class.
    sandbox::WalletServer wallet_{testsupport::testPKI().serverCredentials(),
                                  testsupport::testPKI().walletEncryption()};
    std::shared_ptr<trqtest::RecordingStrategy> strategy_ = std::make_shared<trqtest::RecordingStrategy>();
    std::shared_ptr<trqtest::RecordingCoordinator> coordinator_ = std::make_shared<trqtest::RecordingCoordinator>();
    std::shared_ptr<TRQRPDCountry> country_;
    std::shared_ptr<TRQRPDRegistrationVM> viewModel_;
    // Also the signal that pressContinue waits for. A second press in the same test would return
    // at once unless this is cleared first.
    std::vector<std::string> calls_;

private:
    std::shared_ptr<TRQCheckout> previousCheckout_;
    std::shared_ptr<TRQRPDCardBrandProvider> previousBrands_;
};

// One press of Continue leads to two requests: the card is verified, then the account is
// registered together with the checkout. The single success is reported for the pair.
TEST_F(TRQRPDRegistrationWalletServerTest, TheSealedRegisterAndCheckoutCarriesTheAccountTheCardAndTheCheckout) {
    ASSERT_TRUE(pressContinue());
    ASSERT_EQ(calls_, std::vector<std::string>{"success"});

    // The server keeps two views of a request: rawBody is the text as it came over the wire, body
    // the content after opening. Sealing is checked on the first and the fields on the second.
    const auto verify = wallet_.lastRequest(WalletOperation::verifyCard);
    ASSERT_TRUE(verify && verify->body);
    EXPECT_TRUE(json::parse(verify->rawBody).contains("payload")) << "sealed";
    EXPECT_EQ((*verify->body)["paymentCardDetails"], (json{{"accountNumber", "4111111111111111"},
                                                           {"expiryMonth", "12"},
                                                           {"expiryYear", "2030"},
                                                           {"securityCode", "123"},
                                                           {"country", "US"}}));

    const auto sent = wallet_.lastRequest(WalletOperation::registerAndCheckout);
    ASSERT_TRUE(sent && sent->body);
    EXPECT_TRUE(json::parse(sent->rawBody).contains("payload")) << "sealed";
    // The password and card number are in the opened body below, so their absence from the raw
    // text shows that they travel only inside the sealed payload.
    EXPECT_EQ(sent->rawBody.find("Secret12!"), std::string::npos);
    EXPECT_EQ(sent->rawBody.find("4111111111111111"), std::string::npos);
    // A copy that is not const, because indexing a const JSON object with a key it lacks is
    // undefined, while here a missing key reads as null.
    json body = *sent->body;
    // The phone's country code joins the country's name and its dialling code, US and +1, into
    // US+1.
    EXPECT_EQ(body["userDetails"], (json{{"firstName", "Jane"},
                                         {"lastName", "Doe"},
                                         {"email", "ada.new@example.com"},
                                         {"password", "Secret12!"},
                                         {"phoneDetails", {{"countryCode", "US+1"}, {"phoneNumber", "5550107777"}}}}));
    EXPECT_EQ(body["paymentCardDetails"]["accountNumber"], "4111111111111111");
    EXPECT_EQ(body["cardVerificationStatus"], "VERIFIED") << "from the verify-card reply";
    EXPECT_EQ(body["merchantAppInstanceId"], *viewModel_->merchantInstanceId());
    EXPECT_EQ(body["transactionDetails"],
              (json{{"cartId", "cart-7"}, {"amount", {{"currency", "USD"}, {"total", 20}}}}));
    // The amount is sent twice, at the top level and inside the transaction details, and the two
    // must agree.
    EXPECT_EQ(body["amount"], body["transactionDetails"]["amount"]);
    EXPECT_EQ(body["acceptedTermsOfUseVersion"], "3.0");
    EXPECT_EQ(body["acceptedPrivacyPolicyVersion"], "2.1");
    EXPECT_EQ(body["currencyNumber"], "840");
    // The key on the wire has a single p, unlike the request's suppress3DS field, and the lookup
    // needs that exact spelling.
    EXPECT_EQ(body["supress3ds"], true);
    EXPECT_EQ(body["expressCheckoutEnabled"], false);
    // With the indexing used here, a null value and an absent key both pass. The two keys after
    // these are held to more: they must not be in the body at all.
    EXPECT_TRUE(body["nationalId"].is_null());
    EXPECT_TRUE(body["extensionPoint"].is_null());
    EXPECT_FALSE(body.contains("publicKey"));
    EXPECT_FALSE(body.contains("credentialId"));

    ASSERT_EQ(strategy_->responses.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so a result of 0 means that
    // the id begins with TX.
    EXPECT_EQ(strategy_->responses[0]["transactionId"].get<std::string>().rfind("TX", 0), 0u);
    // The registered card is put in the shared SDK context, which is why the destructor resets the
    // cards there.
    ASSERT_TRUE(TRQMerchantSDKContext::context().paymentCards());
    EXPECT_EQ(TRQMerchantSDKContext::context().paymentCards()->size(), 1u);
    // The password has left in the request by now, and the view model no longer holds it.
    EXPECT_FALSE(viewModel_->userDetail()->password);
}

TEST_F(TRQRPDRegistrationWalletServerTest, ARegisteredWalletTakesThePinWithTheSecureTokenItWasGiven) {
    // With PIN authentication on, the same press sends registerWallet in place of
    // registerAndCheckout. The flag has to be set before the press, and the destructor's return to
    // the defaults undoes it.
    TRQRPDFeatureFlags::sharedInstance().setPinAuthenticationEnabled(true);
    ASSERT_TRUE(pressContinue());
    ASSERT_EQ(calls_, std::vector<std::string>{"success"});
    const auto sent = wallet_.lastRequest(WalletOperation::registerWallet);
    ASSERT_TRUE(sent && sent->body);
    // No checkout takes place in this request, so the amount stands at the top level alone,
    // without transaction details.
    EXPECT_EQ((*sent->body)["amount"], (json{{"currency", "USD"}, {"total", 20}}));
    EXPECT_FALSE(sent->body->contains("transactionDetails"));
    ASSERT_TRUE(viewModel_->secureToken());
    ASSERT_TRUE(viewModel_->pinOperation());

    // Stands in for the PIN screen by calling the completion the view model prepared for it, which
    // sends the PIN to the server.
    viewModel_->pinOperation()->completion(std::string("2468"), 0);
    // The PIN reply arrives asynchronously. The second coordinator call marks its end, so the
    // server and view model are looked at only after it.
    ASSERT_TRUE(testsupport::waitOnMain([&] { return coordinator_->calls.size() == 2; }, std::chrono::seconds(15)));
    EXPECT_EQ(coordinator_->calls, (std::vector<std::string>{"show 12", "show 2"}));
    EXPECT_EQ(wallet_.registeredPin(), "2468");
    const auto pin = wallet_.lastRequest(WalletOperation::registerPin);
    ASSERT_TRUE(pin && pin->body);
    // The token ties the PIN to the registration before it; the view model keeps it from that
    // reply and sends it back unchanged.
    EXPECT_EQ((*pin->body)["secureToken"], *viewModel_->secureToken());
    EXPECT_EQ(pin->rawBody.find("2468"), std::string::npos) << "sealed";
    EXPECT_TRUE(viewModel_->isPinCreated());
    // A missing id becomes an empty string, in which CRED is not found, so the check fails for no
    // id as well as for a wrong prefix.
    EXPECT_EQ(viewModel_->credentialId().value_or("").rfind("CRED", 0), 0u);
}

TEST_F(TRQRPDRegistrationWalletServerTest, AnAddressWithAWalletFromTheServerOpensAccountDetected) {
    // The wallet's own shopper: the server refuses the address as taken.
    ASSERT_TRUE(pressContinue("jane.doe@example.com"));
    // The refusal reaches the callback without an error code, hence nothing after the space. What
    // tells the shopper is the screen the coordinator is asked to show.
    EXPECT_EQ(calls_, std::vector<std::string>{"failure "});
    EXPECT_EQ(coordinator_->calls, std::vector<std::string>{"show 11"});
    ASSERT_TRUE(viewModel_->accountDetectedUserDetail());
    // The address that was typed is carried over to the account-detected screen.
    EXPECT_EQ(viewModel_->accountDetectedUserDetail()->email, "jane.doe@example.com");
    // A refused registration must not hand the merchant a checkout response.
    EXPECT_TRUE(strategy_->responses.empty());
}

}  // namespace
