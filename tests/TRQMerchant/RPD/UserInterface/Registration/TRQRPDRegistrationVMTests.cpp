/*
 * Runs a wallet registration from the filled form to the screen or hand-off that follows it, with
 * scripted service replies in place of a server. A Continue sends verifyCard and, once the card
 * passes, one of two register requests; the reply then leads to storing the wallet, a hand-off to
 * the payment strategy, PIN creation, a 3-D Secure page or the account-detected screen. Tests read
 * the outcome from recorders of the fixture: services_, callbacks_, coordinator_, strategy_ and
 * biometric_. Flags and contexts are shared singletons, so table rows that need a fresh enrolment
 * call startOver and drop the old view model before they register.
 */
#include "TRQMerchant/RPD/UserInterface/Registration/TRQRPDRegistrationVM.h"
#include "TRQMerchant/RPD/UserInterface/ScanCard/TRQRPDScanCardConstants.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TRQMerchant/Checkout/Models/TRQPaymentMethod.h"
#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/RPD/Model/TRQRPDPaymentCard.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/Model/TRQRPDUserDetail.h"
#include "TRQMerchant/RPD/Model/TRQRPDWallet.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentURLRequest.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDRegisterAndCheckoutRequest.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDRegisterPinRequest.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDRegisterWalletRequest.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDRegisterWalletResponse.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDVerifyCardRequest.h"
#include "TRQMerchant/RPD/Security/TRQBiometricRouter.h"
#include "TRQMerchant/RPD/Security/TRQRPDTokenManager.h"
#include "TRQMerchant/RPD/UserInterface/AccountDetected/TRQRPDAccountDetectedVM.h"
#include "TRQMerchant/RPD/UserInterface/LegalContent/TRQRPDLegalContentVM.h"
#include "TRQMerchant/RPD/UserInterface/Registration/TRQRPDRegistrationFeatureVM.h"
#include "TRQMerchant/RPD/UserInterface/SelectPayment/TRQRPDSelectPaymentFeatureVM.h"
#include "TRQMerchant/RPD/UserInterface/ThreeDS/TRQRPD3DSVerificationVM.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCountry.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Persistence/TRQWalletPreferenceStore.h"
#include "TRVCore/Analytics/TRVAnalyticsManager.h"
#include "platform/foundation/DateCalendar.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UUID.h"
#include "tests/TRQMerchant/RPD/UserInterface/Registration/RegistrationFixture.h"
#include "tests/support/RunLoopHelpers.h"

namespace {

using nlohmann::json;
using trqtest::FakeRPDServices;

// Adds a lazily built view model and one-call registration to the shared fixture. The helpers go
// through viewModel(), so a test that changes flags or replies between runs must clear viewModel_,
// or it keeps working with the instance made under the earlier settings.
class TRQRPDRegistrationVMTest : public trqtest::RegistrationFixture {
protected:
    // Builds on first use, not in SetUp, so that a test can set flags, configuration and the
    // biometric double before the view model exists. Later calls return the same instance, which
    // keeps the state of the registration for the checks.
    std::shared_ptr<TRQRPDRegistrationVM> viewModel() {
        if (!viewModel_) {
            viewModel_ = makeRegistration();
        }
        return viewModel_;
    }
    // A filled form and Continue; true once a callback came.
    bool register_(bool express = false) {
        fillForm(*viewModel());
        // `express` stands for the switch on the form. What is sent also depends on the payment
        // mode and the feature flags, so true here doesn't promise express checkout in the
        // request.
        pressContinue(*viewModel(), express);
        return waitForCallback();
    }
    // A new enrolment whose register replies carry `changes`, with PIN
    // authentication as given.
    bool registerWithReplies(bool pin, const json& changes) {
        // The flag is set and the old state dropped before the new view model is built by
        // register_(), so nothing of the previous row can leak into this one.
        setPinAuthentication(pin);
        startOver();
        // Both register requests get the same changes, because the PIN flag and the payment mode
        // decide which of them is sent. The caller needn't know which reply will be used.
        services_->answer<TRQRPDRegisterAndCheckoutRequest>(registerAndCheckoutReply(changes));
        services_->answer<TRQRPDRegisterWalletRequest>(registerWalletReply(changes));
        viewModel_ = nullptr;
        return register_();
    }
    // Gives the latest register wallet request as JSON, or a null value if none was sent. Latest
    // matters in table tests, where several registrations may have been recorded by one fixture.
    // With no request the field checks fail on null values instead of reading past the end of an
    // empty list.
    json sentRegisterWallet() const {
        const auto sent = services_->requests<TRQRPDRegisterWalletRequest>();
        return sent.empty() ? json() : sent.back()->dictionaryRepresentation();
    }
    json sentRegisterAndCheckout() const {
        const auto sent = services_->requests<TRQRPDRegisterAndCheckoutRequest>();
        return sent.empty() ? json() : sent.back()->dictionaryRepresentation();
    }
    static void setPinAuthentication(bool on) { TRQRPDFeatureFlags::sharedInstance().setPinAuthenticationEnabled(on); }
    static void setAddPaymentMethod(bool on) { TRQRPDServiceContext::context().setIsAddFendrelPaymentMethod(on); }
    // The 3-D Secure verification the view model opened reports `result`.
    void finish3DS(const std::shared_ptr<TRQRPD3DSResult>& result) {
        // The local shared pointer keeps the verification alive during its own callback: the view
        // model lets go of it while it handles the result, as later tests check with
        // obj3DSVerificationVM(). A failed ASSERT returns from this helper alone, so the calling
        // test runs on to its own expectations.
        const auto verification = viewModel()->obj3DSVerificationVM();
        ASSERT_TRUE(verification);
        verification->handle3DSResult()(result);
        // Follow-up work may be queued on the main queue, so it is run before the caller looks at
        // the screens and stores.
        testsupport::drainMain();
    }
    // Builds a failed result with a chosen error code. Code 10003 gets an empty description and
    // the others a readable one; the tests use 10003 for going back from the page, which the form
    // must not report as an error.
    static std::shared_ptr<TRQRPD3DSResult> failed3DS(TRQRPD3DSFlowType flowType, std::int64_t code = 10000) {
        auto result = TRQRPD3DSResult::initWith3DSFlowType(flowType);
        result->trqRPD3DSResult = TRQRPD3DSResultCode::failure;
        result->error = platform::Error::withDescription("com.fendrel.trqmerchant.exception", code,
                                                         code == 10003 ? "" : "The verification failed");
        return result;
    }
    // Waits for the background keychain work of a token save or delete.
    static std::optional<std::string> storedTokenEventually(const std::optional<std::string>& wanted) {
        std::optional<std::string> token;
        // Polls until the stored token equals `wanted`, where nullopt means that it was removed.
        // The last value read is returned even if the wait runs out, so a failing EXPECT_EQ prints
        // what was really stored.
        testsupport::waitOnMain([&] {
            token = TRQRPDTokenManager().encryptedToken();
            return token == wanted;
        });
        return token;
    }

    // Null until viewModel() is first called. Setting it to null again is how a table row asks for
    // a new view model.
    std::shared_ptr<TRQRPDRegistrationVM> viewModel_;
};

// --- Construction and feature questions

TEST_F(TRQRPDRegistrationVMTest, ConstructionCopiesTheUserAndLoadsTextsFillingOnlyTheObjectPlaceholders) {
    auto given = std::make_shared<TRQRPDUserDetail>();
    given->email = "given@example.com";
    const auto made = TRQRPDRegistrationFeatureVM::initWithUserDetail(given);
    given->email = "changed@example.com";
    EXPECT_EQ(made->userDetail()->email, "given@example.com") << "a copy";
    EXPECT_EQ(made->termsAndPrivacyFullText(), "I accept the Terms of Use and the Privacy Policy (%d%)");
    EXPECT_EQ(made->titleLabelText(), "trq_rpd_register_title_label") << "no text: the key";
    EXPECT_EQ(made->alertErrorTitle(), "trq_rpd_alert_error_title");
    // With no handler given, the view model makes its own. The cast tells the concrete router
    // apart from a null pointer or some other handler.
    EXPECT_TRUE(std::dynamic_pointer_cast<TRQBiometricRouter>(made->biometricHandler()));
    EXPECT_FALSE(made->selectedCountry()) << "no country was chosen at sign-in";
    EXPECT_TRUE(made->paymentCard());

    // Without a given user the detail still has a phone object, though with no number. Form code
    // can then write to phoneDetails() without creating it first.
    const auto plain = TRQRPDRegistrationFeatureVM::init();
    ASSERT_TRUE(plain->userDetail()->phoneDetails()) << "an empty phone";
    EXPECT_FALSE(plain->userDetail()->phoneDetails()->phoneNumber);

    // The country is taken from the SDK context when a view model is made. The instance above was
    // made before one was set, so it had none, while the new one picks it up.
    TRQMerchantSDKContext::context().setUserSelectedCountry(country_);
    EXPECT_EQ(TRQRPDRegistrationFeatureVM::init()->selectedCountry(), country_);
}

TEST_F(TRQRPDRegistrationVMTest, TheFeatureSubclassNarrowsExpressBiometricsAndPinWithTheFlags) {
    struct Case {
        bool merchantExpress, pairingFlag, biometricsFlag, device, pinFlag;
        bool express, biometrics, pin;
    };
    // Express needs both the merchant setting and the pairing flag; biometrics needs both the flag
    // and a capable device; PIN follows its flag alone. The second row has merchant express on
    // with pairing off and so expects no express. The third has a capable device but the flag off,
    // the fourth the flag on but no device, and neither expects biometrics.
    const Case cases[] = {
        {true, true, true, true, true, true, true, true},
        {true, false, true, true, false, false, true, false},
        {false, true, false, true, false, false, false, false},
        {true, true, true, false, false, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.merchantExpress << c.pairingFlag << c.biometricsFlag << c.device);
        configuration_->setExpressCheckoutEnabled(c.merchantExpress);
        auto& flags = TRQRPDFeatureFlags::sharedInstance();
        flags.setExpressPairingEnabled(c.pairingFlag);
        flags.setBiometricsEnabled(c.biometricsFlag);
        flags.setPinAuthenticationEnabled(c.pinFlag);
        biometric_->available = c.device;
        const auto feature = makeRegistration();
        EXPECT_EQ(feature->isExpressCheckoutEnabled(), c.express);
        // This question reports the merchant's own setting without the pairing flag. In the second
        // row it is true while isExpressCheckoutEnabled() is false, so the two must not be swapped
        // for each other.
        EXPECT_EQ(feature->isExpressCheckoutEnabledByMerchant(), c.merchantExpress);
        EXPECT_EQ(feature->isBiometricsAvailable(), c.biometrics);
        EXPECT_EQ(feature->isPinAuthenticationEnabled(), c.pin);
    }
}

// --- Continue

TEST_F(TRQRPDRegistrationVMTest, TheRegistrationFollowsThePaymentMethodModeAndThePinSetting) {
    struct Case {
        bool addPaymentMethod, pin;
        const char* operation;
    };
    // registerAndCheckout is used in one combination out of four: paying now and without a PIN.
    // Adding a payment method has nothing to pay, and a PIN has to be created before the checkout
    // goes on, so the other three rows register the wallet alone.
    const Case cases[] = {{false, false, "registerAndCheckout"},
                          {false, true, "registerWallet"},
                          {true, false, "registerWallet"},
                          {true, true, "registerWallet"}};
    answerEnrolment();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation + std::string(c.addPaymentMethod ? " adding" : " checkout") + (c.pin ? " PIN" : ""));
        setAddPaymentMethod(c.addPaymentMethod);
        setPinAuthentication(c.pin);
        startOver();
        viewModel_ = nullptr;
        ASSERT_TRUE(register_());
        // The whole list is compared, so the card check must come first and a surplus request
        // fails the row as well.
        EXPECT_EQ(services_->operations(), (std::vector<std::string>{"verifyCard", c.operation}));
        EXPECT_EQ(callbacks_.calls, std::vector<std::string>{"success"});
        EXPECT_TRUE(callbacks_.onMain);
    }
}

TEST_F(TRQRPDRegistrationVMTest, TheVerifyCardRequestSendsTheCardAsDigitsAndStartsANewEnrolment) {
    answerEnrolment();
    fillForm(*viewModel());
    // The request is built directly and not sent, which lets the test look at its content and its
    // side effects on the view model without a reply changing either.
    const auto first = viewModel()->setUpVerifyCardRequest();
    EXPECT_EQ(viewModel()->paymentCard()->accountNumber, "4111111111111111") << "the card itself";
    auto sent = first->dictionaryRepresentation();
    EXPECT_EQ(sent["paymentCardDetails"]["accountNumber"], "4111111111111111");
    EXPECT_EQ(sent["paymentCardDetails"]["country"], "US");
    EXPECT_EQ(sent["paymentCardDetails"]["expiryYear"], "2030");
    EXPECT_FALSE(sent["paymentCardDetails"].contains("cardholderName"));
    EXPECT_EQ(sent["walletId"], "W-1");
    EXPECT_EQ(sent["preferredLanguage"], "en_US");
    // The id is created as part of building the request. A UUID in text form has 32 hexadecimal
    // digits and 4 hyphens, hence the 36 characters.
    const auto id = viewModel()->merchantInstanceId();
    ASSERT_TRUE(id && platform::UUID::fromString(*id)) << id.value_or("none");
    EXPECT_EQ(id->size(), 36u);
    // The result is ignored: the call is made for its side effect of a new merchant instance id.
    // Code that needs the id of the running enrolment must therefore not build this request a
    // second time.
    viewModel()->setUpVerifyCardRequest();
    EXPECT_NE(viewModel()->merchantInstanceId(), id) << "each Continue a new enrolment";
    EXPECT_FALSE(viewModel()->isPinCreated());
}

TEST_F(TRQRPDRegistrationVMTest, ARefusedCardFailsOnTheMainQueueSendsNoRegistrationAndLetsTheNextContinueRun) {
    // The refusal stays scripted for the whole test, so the second Continue below is refused as
    // well.
    services_->answer<TRQRPDVerifyCardRequest>(FakeRPDServices::serverError("CARD_INVALID", "The card was refused"));
    ASSERT_TRUE(register_());
    EXPECT_EQ(callbacks_.calls, std::vector<std::string>{"failure CARD_INVALID"});
    EXPECT_TRUE(callbacks_.onMain);
    EXPECT_EQ(callbacks_.error->message, "The card was refused");
    EXPECT_EQ(services_->operations(), std::vector<std::string>{"verifyCard"});
    // After a refusal the password is unset. After a successful registration other tests compare
    // it with an empty string instead, so the two endings leave different states behind.
    EXPECT_FALSE(viewModel()->userDetail()->password) << "the typed password is gone";

    callbacks_ = {};
    pressContinue(*viewModel());
    ASSERT_TRUE(waitForCallback());
    // One card check for each Continue gives two operations. A third would mean that a
    // registration went out in spite of the refusal.
    EXPECT_EQ(services_->operations().size(), 2u) << "a new Continue";
}

TEST_F(TRQRPDRegistrationVMTest, ContinueIsIgnoredWhileItsEnrolmentRunsSoTwoTapsRegisterOnce) {
    answerEnrolment();
    // Holding the answers keeps the first card check pending, so the second tap surely arrives
    // while the enrolment is running. With immediate answers the outcome would depend on timing.
    services_->holdAnswers();
    fillForm(*viewModel());
    pressContinue(*viewModel());
    pressContinue(*viewModel());
    services_->releaseAnswers();
    ASSERT_TRUE(waitForCallback());
    // The wait ends at the first callback. Draining the main queue afterwards gives a doubled
    // enrolment the chance to show itself before the counts are checked.
    testsupport::drainMain();
    EXPECT_EQ(services_->operations(), (std::vector<std::string>{"verifyCard", "registerAndCheckout"}));
    EXPECT_EQ(callbacks_.calls, std::vector<std::string>{"success"});
    EXPECT_EQ(strategy_->responses.size(), 1u) << "paid once";

    // A finished enrolment blocks Continue just as a running one does, since the user has left the
    // form. A refusal is what opens it again, as the tests with failures show.
    pressContinue(*viewModel());
    testsupport::drainMain();
    EXPECT_EQ(services_->operations().size(), 2u) << "the enrolment ended beyond the form";
}

// --- The register requests

TEST_F(TRQRPDRegistrationVMTest, TheRegisterWalletRequestCarriesTheTypedAccountTheVerifiedCardAndTheCurrentTerms) {
    answerEnrolment();
    // With PIN on, checkout mode registers through register wallet, which is the request under
    // test. Express is switched on in the same call to show that this path ignores the switch.
    setPinAuthentication(true);
    ASSERT_TRUE(register_(true));
    auto sent = sentRegisterWallet();
    EXPECT_EQ(sent["userDetails"]["firstName"], "Jane");
    EXPECT_EQ(sent["userDetails"]["email"], "jane.doe@example.com");
    EXPECT_EQ(sent["userDetails"]["password"], "Secret12!") << "what was sent keeps it";
    EXPECT_EQ(sent["userDetails"]["phoneDetails"]["phoneNumber"], "5550101234");
    EXPECT_EQ(sent["userDetails"]["phoneDetails"]["countryCode"], "US+1");
    EXPECT_EQ(sent["paymentCardDetails"]["accountNumber"], "4111111111111111");
    EXPECT_EQ(sent["paymentCardDetails"]["postalCode"], "94105");
    EXPECT_EQ(sent["cardVerificationStatus"], "VERIFIED");
    // Reading with [] from a mutable json object gives null for an absent key too, so an is_null()
    // check accepts both an absent and an explicit null field. Where the difference counts, the
    // test uses contains() instead.
    EXPECT_TRUE(sent["nationalId"].is_null());
    EXPECT_FALSE(sent.contains("credentialId"));
    EXPECT_EQ(sent["acceptedTermsOfUseVersion"], "3.0");
    EXPECT_EQ(sent["acceptedPrivacyPolicyVersion"], "2.1");
    EXPECT_EQ(sent["amount"], (json{{"currency", "USD"}, {"total", 12.34}}));
    // The register request must carry the id made for the card check of the same enrolment,
    // because that id ties the two steps together. The view model still holds it after the reply.
    EXPECT_EQ(sent["merchantAppInstanceId"], *viewModel()->merchantInstanceId());
    EXPECT_EQ(sent["merchantUserId"], "merchant-user");
    EXPECT_EQ(sent["merchantCheckoutIdentifier"], "checkout-1");
    EXPECT_TRUE(sent["extensionPoint"].is_null());
    EXPECT_TRUE(sent["preAuthToken"].is_null());
    EXPECT_EQ(sent["expressCheckoutEnabled"], false) << "checkout mode passes no integration";
    EXPECT_FALSE(sent.contains("pairingIntegrationModel"));
    EXPECT_EQ(viewModel()->userDetail()->password, "") << "cleared once the reply came";
    EXPECT_EQ(viewModel()->userDetail()->phoneDetails()->phoneNumber, "5550101234");
}

TEST_F(TRQRPDRegistrationVMTest, ExpressCheckoutAndThePairingBlockFollowTheIntegrationFlagTheFeatureAndTheSwitch) {
    // Merchant express being on also rules out a biometric key, which is why no row expects
    // publicKey, whatever the other settings are.
    configuration_->setExpressCheckoutEnabled(true);  // no key pair either
    answerEnrolment();
    struct Case {
        const char* name;
        bool addPaymentMethod, pin, pairingFlag, express;
        bool sentExpress, pairing;
    };
    // The pairing block goes out when the pairing flag is on and the mode passes an integration,
    // which checkout with PIN doesn't. The express field needs the switch on top of that. So the
    // second row, with the flag on and the switch off, sends the block with expressCheckoutEnabled
    // false, while the third, with the flag off, sends neither in spite of the switch.
    const Case cases[] = {
        {"adding, switch on", true, false, true, true, true, true},
        {"adding, switch off: the block still goes", true, false, true, false, false, true},
        {"adding, feature off", true, false, false, true, false, false},
        {"checkout with PIN: no integration", false, true, true, true, false, false},
        {"register and checkout, switch on", false, false, true, true, true, true},
        {"register and checkout, switch off keeps the inner block", false, false, true, false, false, true},
        {"register and checkout, feature off", false, false, false, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The mode is cleared first because the service context outlives a row: after an adding
        // row it would still be on for the checkout rows.
        setAddPaymentMethod(false);
        if (c.addPaymentMethod) {
            addPaymentMethodMode();
        }
        setPinAuthentication(c.pin);
        TRQRPDFeatureFlags::sharedInstance().setExpressPairingEnabled(c.pairingFlag);
        startOver();
        viewModel_ = nullptr;
        ASSERT_TRUE(register_(c.express));
        // Repeats the rule for choosing the request, so that the row reads the one that was sent
        // in its mode. The other getter would return null or a request of an earlier row.
        const bool checkout = !c.addPaymentMethod && !c.pin;
        json sent = checkout ? sentRegisterAndCheckout() : sentRegisterWallet();
        EXPECT_EQ(sent["expressCheckoutEnabled"], c.sentExpress);
        EXPECT_EQ(sent.contains("pairingIntegrationModel"), c.pairing);
        if (c.pairing) {
            EXPECT_EQ(sent["pairingIntegrationModel"]["userId"], "merchant-user");
        }
        EXPECT_EQ(sent.contains("amount"), !c.addPaymentMethod) << "no request while adding";
        EXPECT_FALSE(sent.contains("publicKey"));
    }
}

TEST_F(TRQRPDRegistrationVMTest, RegisterAndCheckoutCarriesTheAmountTwiceAndAPublicKeyOnlyWhenTheDeviceEnrols) {
    struct Case {
        const char* name;
        bool merchantExpress, biometricsFlag, device;
        std::optional<std::string> key;
        bool sent, generated;
    };
    // A key pair is asked for when the biometrics flag is on, the device has biometry and merchant
    // express is off. The second row meets these conditions but the generation yields no key: one
    // attempt is counted, the field is left out and the registration still goes ahead.
    const Case cases[] = {
        {"enrols", false, true, true, "UFVCTElDLUtFWQ==", true, true},
        {"the key pair fails", false, true, true, std::nullopt, false, true},
        {"merchant express on", true, true, true, "UFVCTElDLUtFWQ==", false, false},
        {"biometrics flag off", false, false, true, "UFVCTElDLUtFWQ==", false, false},
        {"no biometry", false, true, false, "UFVCTElDLUtFWQ==", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        configuration_->setExpressCheckoutEnabled(c.merchantExpress);
        TRQRPDFeatureFlags::sharedInstance().setBiometricsEnabled(c.biometricsFlag);
        // A new double for each row starts the key pair count at zero, so the expected 1 or 0
        // belongs to this row alone. It has to be in place before the view model is rebuilt, since
        // that is when it is handed over.
        biometric_ = std::make_shared<trqtest::ScriptedBiometric>();
        biometric_->available = c.device;
        biometric_->publicKey = c.key;
        startOver();
        viewModel_ = nullptr;
        ASSERT_TRUE(register_());
        json sent = sentRegisterAndCheckout();
        EXPECT_EQ(sent.contains("publicKey"), c.sent);
        if (c.sent) {
            EXPECT_EQ(sent["publicKey"], *c.key);
        }
        EXPECT_EQ(biometric_->keyPairs(), c.generated ? 1 : 0);
        // The amount appears inside the transaction details and again at the top level. Both are
        // compared, so a change to one of them without the other fails here.
        EXPECT_EQ(sent["transactionDetails"],
                  (json{{"cartId", "cart-1"}, {"amount", {{"currency", "USD"}, {"total", 12.34}}}}));
        EXPECT_EQ(sent["amount"], sent["transactionDetails"]["amount"]);
        EXPECT_EQ(sent["currencyNumber"], "840");
        EXPECT_EQ(sent["supress3ds"], false);
        EXPECT_EQ(sent["merchantCountryCode"], "US");
        EXPECT_EQ(sent["merchantName"], "Merchant");
    }
}

// --- Storing and ending

TEST_F(TRQRPDRegistrationVMTest, ARegisterAndCheckoutWithoutStepUpStoresTheWalletAndHandsTheReplyOverBeforeSuccess) {
    // Leaves the data of an earlier wallet in place, including its token, so the checks below can
    // tell replaced or removed data from data that was never there. The wallet id is set
    // afterwards so that the remembered wallet can be recognized as the new one.
    rememberEverything("OLD");
    TRQRPDServiceContext::context().wallet()->setWalletId("W-1");
    answerEnrolment();
    ASSERT_TRUE(register_());
    EXPECT_EQ(callbacks_.calls, std::vector<std::string>{"success"});
    // The number of hand-offs is captured at the moment success is reported. Without a token to
    // save, the strategy already has the reply by then; the next test shows the opposite order
    // when there is a token.
    EXPECT_EQ(callbacks_.handOffsAtSuccess, 1u) << "no token: the hand-off came first";
    ASSERT_EQ(strategy_->responses.size(), 1u);
    EXPECT_TRUE(strategy_->onMain);
    const auto& handed = strategy_->responses.front();
    EXPECT_EQ(handed["transactionId"], "TX-REG");
    EXPECT_EQ(handed["pairingTransactionId"], "PAIR-REG");
    EXPECT_EQ(handed["paymentCardsDetails"]["id"], "card-9");
    EXPECT_FALSE(handed.contains("stepUpUrl"));

    EXPECT_EQ(contextIds(), std::vector<std::string>{"card-9*"});
    const auto remembered = TRQWalletPreferenceStore::store().getFirstWallet();
    ASSERT_TRUE(remembered);
    EXPECT_EQ(remembered->walletId(), "W-1");
    // The instance id has to be the same in three places: the persistent store, the service
    // context and the view model. If one kept the old id, later requests would speak for a
    // different enrolment.
    EXPECT_EQ(TRQRPDUtils::retrieveMerchantInstanceId(), viewModel()->merchantInstanceId());
    EXPECT_EQ(TRQRPDServiceContext::context().merchantInstanceId(), viewModel()->merchantInstanceId());
    EXPECT_EQ(TRQRPDUtils::retrieveMaskedUserName(), TRQRPDUtils::maksedEmail("jane.doe@example.com"));
    EXPECT_TRUE(TRQRPDUtils::retrieveIsEmail());
    EXPECT_FALSE(TRQRPDUtils::retrieveIsPinCreated());
    ASSERT_TRUE(TRQRPDServiceContext::context().wallet()->walletServerEndPoints());
    // A reply without a token must still remove the old one, or the new wallet would be left with
    // a token issued for the earlier wallet. No biometric key is stored in this case either.
    EXPECT_TRUE(tokenGone()) << "the earlier wallet's long-lived token";
    EXPECT_EQ(biometric_->storedKeys(), 0);
}

TEST_F(TRQRPDRegistrationVMTest, ABiometricTokenReplacesTheEarlierWalletsAndTheHandOffWaitsForItsSave) {
    rememberEverything("OLD");
    answerEnrolment();
    // Scripted after answerEnrolment(), so that this reply takes the place of the standard one.
    // The token in it is what makes the view model save before handing over.
    services_->answer<TRQRPDRegisterAndCheckoutRequest>(registerAndCheckoutReply(
        {{"rpdBiometricResponse",
          {{"encryptedLongLivedToken", "TkVXLVRPS0VO"}, {"thresholdTimeInDays", "25"}, {"expiryTimeInDays", "30"}}}}));
    ASSERT_TRUE(register_());
    EXPECT_EQ(callbacks_.handOffsAtSuccess, 0u) << "the hand-off waits for the save";
    // Success is reported first, then the token is saved and then the reply is handed over. The
    // save runs in the background, so the hand-off must be waited for rather than expected at
    // once.
    ASSERT_TRUE(testsupport::waitOnMain([&] { return strategy_->responses.size() == 1; }));
    EXPECT_EQ(biometric_->storedKeys(), 1) << "the key follows the saved token";
    EXPECT_EQ(storedTokenEventually(std::string("TkVXLVRPS0VO")), "TkVXLVRPS0VO");
    // The earlier token's removal ran first; nothing removes the new one later.
    testsupport::drainMain();
    // Read again after the queue has been drained. Were the removal of the old token to run after
    // the save, the first check could pass and the new token would vanish a moment later.
    EXPECT_EQ(TRQRPDTokenManager().encryptedToken(), "TkVXLVRPS0VO");
    EXPECT_EQ(TRQRPDTokenManager().expiryTime(), "30");
}

TEST_F(TRQRPDRegistrationVMTest, ARegisterWalletRemovesTheEarlierTokenAndOpensPinCreation) {
    rememberEverything("OLD");
    answerEnrolment();
    setPinAuthentication(true);
    // This path ends in PIN creation and not in a payment: the strategy gets nothing, and success
    // only tells the form that its part is over. The secure token from the reply is kept, since
    // the PIN request needs it.
    ASSERT_TRUE(register_());
    EXPECT_EQ(callbacks_.calls, std::vector<std::string>{"success"});
    EXPECT_TRUE(tokenGone());
    EXPECT_EQ(viewModel()->secureToken(), "ST-REG");
    // Resetting the card unsets its number, while the password turns into an empty string. The
    // user detail itself stays for the screens that follow.
    EXPECT_FALSE(viewModel()->paymentCard()->accountNumber) << "the card details are reset";
    EXPECT_EQ(viewModel()->userDetail()->password, "");
    EXPECT_EQ(contextIds(), std::vector<std::string>{"card-9*"});
    EXPECT_TRUE(strategy_->responses.empty());
    EXPECT_EQ(coordinator_->calls, std::vector<std::string>{"show 12"});
    ASSERT_TRUE(viewModel()->pinOperation());
    EXPECT_EQ(viewModel()->pinOperation()->pinOperationType, 0);
    EXPECT_EQ(viewModel()->response()->secureToken, "ST-REG");
}

TEST_F(TRQRPDRegistrationVMTest, APinRegisteredInCheckoutModeOpensSelectPaymentWithTheRegistrationsToken) {
    answerEnrolment();
    setPinAuthentication(true);
    ASSERT_TRUE(register_());
    // The completion is copied out and called twice, as the PIN screen would do. The first call
    // has no PIN and must send nothing; the second sends the request, so exactly one is expected
    // below.
    const auto completion = viewModel()->pinOperation()->completion;
    completion(std::nullopt, 1);  // "use password" is no PIN
    completion(std::string("2468"), 0);
    // The first screen call opened PIN creation during the registration. The second one is the
    // sign that the PIN was accepted and select payment has been opened.
    ASSERT_TRUE(testsupport::waitOnMain([&] { return coordinator_->calls.size() == 2; }));
    const auto sent = services_->requests<TRQRPDRegisterPinRequest>();
    ASSERT_EQ(sent.size(), 1u);
    // The whole body is compared, so an added field fails too. The token and the instance id come
    // from the registration just made, which is why the PIN has to be registered on the same view
    // model.
    EXPECT_EQ(sent[0]->dictionaryRepresentation(),
              (json{{"pin", "2468"},
                    {"secureToken", "ST-REG"},
                    {"walletId", "W-1"},
                    {"merchantAppInstanceId", *viewModel()->merchantInstanceId()}}));
    EXPECT_TRUE(viewModel()->isPinCreated());
    EXPECT_EQ(viewModel()->credentialId(), "CRED-1");
    EXPECT_EQ(viewModel()->pin(), "2468");
    EXPECT_TRUE(TRQRPDUtils::retrieveIsPinCreated());
    EXPECT_EQ(coordinator_->calls.back(), "show 2");
    // The pointer form of any_cast gives null on a type mismatch instead of throwing. The ASSERT
    // can then report a wrong parameter as a plain failure, and also catches a null view model
    // inside.
    const auto* next = std::any_cast<std::shared_ptr<TRQRPDSelectPaymentFeatureVM>>(&coordinator_->shownParams.back());
    ASSERT_TRUE(next && *next);
    EXPECT_EQ((*next)->secureToken(), "ST-REG");

    // A later registration on this view model sends the credential.
    services_->waitUntilAnswered();
    testsupport::drainMain();
    // Building a card check starts a new enrolment with a new instance id, yet the credential id
    // from the PIN registration must survive it and appear in the next register wallet request.
    viewModel()->setUpVerifyCardRequest();
    EXPECT_EQ(
        viewModel()->setUpRegisterWalletRequestWithIntegrationModel(false)->dictionaryRepresentation()["credentialId"],
        "CRED-1");
}

TEST_F(TRQRPDRegistrationVMTest, APinRefusalGoesToTheScreenAndSkippingItEndsInThePaymentMethodWhenAdding) {
    answerEnrolment();
    services_->answer<TRQRPDRegisterPinRequest>(FakeRPDServices::serverError("PIN_WEAK", "Choose another PIN"));
    setPinAuthentication(true);
    addPaymentMethodMode();
    std::vector<std::shared_ptr<TRQPaymentMethod>> methods;
    // In adding mode the flow ends in this handler instead of the payment strategy. It collects
    // the methods, so the test can show that none arrives while the PIN screen is still open and
    // one arrives after skipping.
    TRQMerchantSDKContext::context().setAddPaymentMethodHandler(
        [&](std::shared_ptr<TRQPaymentMethod> method, std::optional<platform::Error> error) {
            EXPECT_FALSE(error);
            methods.push_back(method);
        });
    std::vector<std::string> pinFailures;
    viewModel()->setRegisterPINFailureBlock([&](const TRVServiceError& error) {
        EXPECT_TRUE(platform::RunLoop::isMainThread());
        pinFailures.push_back(error.code.value_or(""));
    });
    ASSERT_TRUE(register_());
    viewModel()->pinOperation()->completion(std::string("1357"), 0);
    ASSERT_TRUE(testsupport::waitOnMain([&] { return !pinFailures.empty(); }));
    EXPECT_EQ(pinFailures, std::vector<std::string>{"PIN_WEAK"});
    EXPECT_TRUE(methods.empty()) << "the PIN screen stays";
    EXPECT_FALSE(viewModel()->isPinCreated());

    // Skips the PIN after the refusal. The method arrives within the call, so no wait is needed,
    // and it is built from the registration reply, which was kept through the failed PIN attempt.
    viewModel()->gotoNextScreen();
    ASSERT_EQ(methods.size(), 1u);
    ASSERT_TRUE(methods[0]);
    EXPECT_EQ(methods[0]->paymentMethodID(), "101");
    EXPECT_EQ(methods[0]->paymentMethodName(), "Fendrel");
    // Four bullets, a space and the last four digits of the stored card: 4111111111111111 becomes
    // "•••• 1111".
    EXPECT_EQ(methods[0]->paymentMethodLastFourDigits(), "\u2022\u2022\u2022\u2022 1111");
    EXPECT_EQ(methods[0]->pairingTransactionID(), "PAIR-REG");
}

TEST_F(TRQRPDRegistrationVMTest, AddingWithoutPinEndsInThePaymentMethodAndARegistrationWithoutCardNeverCrashes) {
    answerEnrolment();
    // Null replaces the card, the token and the endpoints in the standard reply. The payment
    // method must still be delivered with its pairing id, just without the last four digits,
    // because the registration itself has succeeded.
    services_->answer<TRQRPDRegisterWalletRequest>(registerWalletReply(
        {{"paymentCardsDetails", nullptr}, {"secureToken", nullptr}, {"walletServerEndpoints", nullptr}}));
    addPaymentMethodMode();
    std::vector<std::shared_ptr<TRQPaymentMethod>> methods;
    TRQMerchantSDKContext::context().setAddPaymentMethodHandler(
        [&](std::shared_ptr<TRQPaymentMethod> method, std::optional<platform::Error>) { methods.push_back(method); });
    ASSERT_TRUE(register_());
    ASSERT_EQ(methods.size(), 1u);
    EXPECT_FALSE(methods[0]->paymentMethodLastFourDigits());
    EXPECT_EQ(methods[0]->pairingTransactionID(), "PAIR-REG");
    EXPECT_TRUE(contextIds().empty()) << "a reply without a card stores none";
    EXPECT_TRUE(coordinator_->calls.empty());
}

TEST_F(TRQRPDRegistrationVMTest, ACardCheckWithoutWalletDetailsStillRegistersWithoutAVerificationStatus) {
    answerEnrolment();
    // An empty object is a successful reply without wallet details, not an error, so the enrolment
    // goes on to the registration.
    services_->answer<TRQRPDVerifyCardRequest>(json::object());
    ASSERT_TRUE(register_());
    EXPECT_EQ(callbacks_.calls, std::vector<std::string>{"success"});
    auto sent = sentRegisterAndCheckout();
    // Checked before the [] below, which would add a missing key as null to the mutable object.
    // Together the two lines require the field to be present and explicitly null.
    EXPECT_TRUE(sent.contains("cardVerificationStatus"));
    EXPECT_TRUE(sent["cardVerificationStatus"].is_null());
}

// --- Refusals

TEST_F(TRQRPDRegistrationVMTest, AnAddressOrNumberWithAWalletOpensAccountDetectedWithThatAloneAndResetsTheCard) {
    struct Case {
        const char* code;
        bool phone;
    };
    // Both codes mean that the address or number already has a wallet. The failure callback then
    // comes without an error, because the account-detected screen takes over and the form has no
    // message to show.
    for (const auto& c : {Case{"INVALID_MOBILE", true}, Case{"INVALID_EMAIL", false}}) {
        SCOPED_TRACE(c.code);
        startOver();
        services_->answer<TRQRPDRegisterAndCheckoutRequest>(FakeRPDServices::serverError(c.code));
        viewModel_ = nullptr;
        ASSERT_TRUE(register_());
        EXPECT_EQ(callbacks_.calls, std::vector<std::string>{"failure without error"});
        EXPECT_EQ(coordinator_->calls, std::vector<std::string>{"show 11"});
        // The detail handed on holds just the value that was recognized: the phone for
        // INVALID_MOBILE and the email for INVALID_EMAIL. The other one stays unset, so the next
        // screen can tell which of them to sign in with.
        const auto detected = viewModel()->accountDetectedUserDetail();
        ASSERT_TRUE(detected);
        const auto* shown = std::any_cast<std::shared_ptr<TRQRPDAccountDetectedVM>>(&coordinator_->shownParams.back());
        ASSERT_TRUE(shown && *shown) << "account detected opens with its view model";
        EXPECT_EQ((*shown)->userDetail()->email, detected->email);
        EXPECT_EQ((*shown)->flowCoordinator(), coordinator_);
        if (c.phone) {
            ASSERT_TRUE(detected->phoneDetails());
            EXPECT_EQ(detected->phoneDetails()->phoneNumber, "5550101234");
            EXPECT_FALSE(detected->email);
        } else {
            EXPECT_EQ(detected->email, "jane.doe@example.com");
            EXPECT_FALSE(detected->phoneDetails());
        }
        EXPECT_FALSE(viewModel()->paymentCard()->accountNumber);
        EXPECT_EQ(viewModel()->userDetail()->password, "");
        // The reset covers the card and the password but not the name, so a user who comes back to
        // the form doesn't have to type the account part again.
        EXPECT_EQ(viewModel()->userDetail()->firstName, "Jane") << "the account part stays";
    }
}

TEST_F(TRQRPDRegistrationVMTest, AnyOtherRefusalReachesTheScreenAndARegisterWalletRefusalIsCounted) {
    answerEnrolment();
    services_->answer<TRQRPDRegisterWalletRequest>(FakeRPDServices::serverError("WALLET_DOWN", "Try again later"));
    setPinAuthentication(true);
    // Analytics is switched on so that the refusal produces an event, which the observer records.
    // The observer is removed right after the first registration, so the second Continue below
    // can't add to the count.
    TRVAnalyticsManager::sharedManager().setEnableAnalytics(true);
    std::vector<json> events;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        "TRVAnalyticsStateNotification", nullptr, nullptr,
        [&](const platform::Notification& note) { events.push_back(note.userInfo); });
    ASSERT_TRUE(register_());
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(callbacks_.calls, std::vector<std::string>{"failure WALLET_DOWN"});
    EXPECT_EQ(callbacks_.error->message, "Try again later");
    EXPECT_FALSE(viewModel()->userDetail()->password);
    // Unlike an address or number that has a wallet, this refusal leaves the user on the form. The
    // card is therefore kept, and only the password has to be typed again.
    EXPECT_EQ(viewModel()->paymentCard()->accountNumber, "4111111111111111") << "kept for a correction";
    ASSERT_EQ(events.size(), 1u);
    // The event has to carry the service message but neither the password nor the card number.
    // Searching the dumped text finds them wherever they are nested.
    EXPECT_NE(events[0].dump().find("Try again later"), std::string::npos) << events[0].dump();
    EXPECT_EQ(events[0].dump().find("Secret12!"), std::string::npos);
    EXPECT_EQ(events[0].dump().find("4111111111111111"), std::string::npos);

    callbacks_ = {};
    pressContinue(*viewModel());
    EXPECT_TRUE(waitForCallback()) << "the form takes a new Continue";
}

// --- 3-D Secure

TEST_F(TRQRPDRegistrationVMTest, AStepUpOpensTheVerificationWithTheFlowTypeOfTheRegistration) {
    struct Case {
        const char* name;
        bool pin;
        json changes;
        TRQRPD3DSFlowType flowType;
    };
    // The flow type tells the verification what is still open. With a transaction id in the reply
    // only the checkout awaits verification; without one, the registration does too. A register
    // wallet has its own type whether or not the reply has a transaction.
    const Case cases[] = {
        {"register and checkout with a transaction",
         false,
         {{"stepUpUrl", "https://wallet.example/3ds/1"}},
         TRQRPD3DSFlowType::checkout},
        {"register and checkout without one",
         false,
         {{"stepUpUrl", "https://wallet.example/3ds/1"}, {"transactionId", nullptr}},
         TRQRPD3DSFlowType::registerAndCheckout},
        {"register wallet", true, {{"stepUpUrl", "https://wallet.example/3ds/1"}}, TRQRPD3DSFlowType::registerWallet},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(registerWithReplies(c.pin, c.changes));
        EXPECT_EQ(callbacks_.calls, std::vector<std::string>{"success"});
        EXPECT_EQ(coordinator_->calls, std::vector<std::string>{"show 10"});
        const auto* shown = std::any_cast<std::shared_ptr<TRQRPD3DSVerificationVM>>(&coordinator_->shownParams.back());
        ASSERT_TRUE(shown && *shown);
        EXPECT_EQ(*shown, viewModel()->obj3DSVerificationVM());
        EXPECT_EQ((*shown)->checkout3DSUrl(), "https://wallet.example/3ds/1");
        EXPECT_EQ((*shown)->flowType3DS(), c.flowType);
        EXPECT_TRUE(strategy_->responses.empty());
        // The wallet isn't stored until the verification has ended, so leaving the page half way
        // can't leave a wallet behind on the device.
        EXPECT_TRUE(contextIds().empty()) << "nothing stored before the verification";
    }
}

TEST_F(TRQRPDRegistrationVMTest, AVerifiedRegisterAndCheckoutHandsOverWithTheIdsOfTheCompletionPage) {
    answerEnrolment();
    services_->answer<TRQRPDRegisterAndCheckoutRequest>(
        registerAndCheckoutReply({{"stepUpUrl", "https://wallet.example/3ds/1"}, {"transactionId", nullptr}}));
    ASSERT_TRUE(register_());
    // A result straight from the initializer, with no failure set, counts as verified. The ids set
    // here come from the completion page and must win over those of the reply, which had no
    // transaction id and another pairing id.
    auto result = TRQRPD3DSResult::initWith3DSFlowType(TRQRPD3DSFlowType::registerAndCheckout);
    result->pairingTransactionID = "PAIR-3DS";
    result->transactionId = "TX-3DS";
    finish3DS(result);
    ASSERT_EQ(strategy_->responses.size(), 1u);
    EXPECT_EQ(strategy_->responses[0]["pairingTransactionId"], "PAIR-3DS");
    EXPECT_EQ(strategy_->responses[0]["transactionId"], "TX-3DS");
    EXPECT_EQ(contextIds(), std::vector<std::string>{"card-9*"});
    // The verification is released once its result is handled, so a later step-up gets a new one.
    EXPECT_FALSE(viewModel()->obj3DSVerificationVM());
}

TEST_F(TRQRPDRegistrationVMTest, AFailedCheckoutVerificationKeepsTheWalletAndOpensRecognizedCheckoutWithTheError) {
    answerEnrolment();
    services_->answer<TRQRPDRegisterAndCheckoutRequest>(
        registerAndCheckoutReply({{"stepUpUrl", "https://wallet.example/3ds/1"}}));
    ASSERT_TRUE(register_());
    // The reply had a transaction id, so the wallet exists and only its payment failed. It is
    // therefore stored, and recognized checkout opens with the error so that the user can pay
    // again without registering twice.
    finish3DS(failed3DS(TRQRPD3DSFlowType::checkout));
    EXPECT_EQ(coordinator_->calls, (std::vector<std::string>{"show 10", "show 6"}));
    ASSERT_TRUE(viewModel()->recognizeCheckout3DSError());
    EXPECT_EQ(viewModel()->recognizeCheckout3DSError()->code(), 10000);
    EXPECT_EQ(contextIds(), std::vector<std::string>{"card-9*"});
    EXPECT_TRUE(TRQWalletPreferenceStore::store().getFirstWallet());
    EXPECT_TRUE(strategy_->responses.empty());
    // The error for the form stays empty. Each failure has one place to be shown:
    // recognizeCheckout3DSError() for the recognized checkout, retrieve3DSfailureError() for the
    // form.
    EXPECT_FALSE(viewModel()->retrieve3DSfailureError());
}

TEST_F(TRQRPDRegistrationVMTest, OtherFailedVerificationsStoreNothingAndReturnToTheFormWhichShowsAllButGoingBack) {
    struct Case {
        const char* name;
        bool pin;
        json changes;
        TRQRPD3DSFlowType flowType;
        std::int64_t code;
        bool shown;
    };
    // Here the registration itself wasn't verified, so both rows return to the form and keep
    // nothing. The first reports code 10000 and the form shows it; the second reports 10003 for
    // going back, which was the user's own choice and is not shown.
    const Case cases[] = {
        {"register and checkout without a transaction",
         false,
         {{"stepUpUrl", "https://wallet.example/3ds/1"}, {"transactionId", nullptr}},
         TRQRPD3DSFlowType::registerAndCheckout,
         10000,
         true},
        {"register wallet, back from the page",
         true,
         {{"stepUpUrl", "https://wallet.example/3ds/1"}},
         TRQRPD3DSFlowType::registerWallet,
         10003,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(registerWithReplies(c.pin, c.changes));
        finish3DS(failed3DS(c.flowType, c.code));
        EXPECT_EQ(coordinator_->calls, (std::vector<std::string>{"show 10", "pop"}));
        EXPECT_EQ(viewModel()->retrieve3DSfailureError().has_value(), c.shown);
        // The form takes the error once and then resets it, so it isn't shown again on the next
        // appearance. In the second row there is nothing to reset, and the call must cope with
        // that.
        viewModel()->resetFailure3DSError();
        EXPECT_FALSE(viewModel()->retrieve3DSfailureError());
        EXPECT_TRUE(contextIds().empty());
        EXPECT_FALSE(TRQWalletPreferenceStore::store().getFirstWallet());
        EXPECT_TRUE(strategy_->responses.empty());
        EXPECT_FALSE(viewModel()->obj3DSVerificationVM());

        callbacks_ = {};
        // The form is filled again because the password doesn't outlast the registration. The
        // failed verification must also have lifted the block on Continue, or no callback would
        // come.
        fillForm(*viewModel());
        pressContinue(*viewModel());
        EXPECT_TRUE(waitForCallback()) << "the form takes a new Continue";
    }
}

TEST_F(TRQRPDRegistrationVMTest, AVerifiedRegisterWalletGoesOnToPinCreationWithThePagesPairingId) {
    answerEnrolment();
    services_->answer<TRQRPDRegisterWalletRequest>(
        registerWalletReply({{"stepUpUrl", "https://wallet.example/3ds/1"}}));
    setPinAuthentication(true);
    ASSERT_TRUE(register_());
    // A verified register wallet takes the same way as one without a step-up: the wallet is stored
    // and PIN creation opens. The pairing id in the kept response is replaced by the page's, so
    // that the later payment method carries the verified one.
    auto result = TRQRPD3DSResult::initWith3DSFlowType(TRQRPD3DSFlowType::registerWallet);
    result->pairingTransactionID = "PAIR-3DS";
    finish3DS(result);
    EXPECT_EQ(coordinator_->calls, (std::vector<std::string>{"show 10", "show 12"}));
    EXPECT_EQ(viewModel()->response()->pairingTransactionId, "PAIR-3DS");
    EXPECT_EQ(contextIds(), std::vector<std::string>{"card-9*"});
}

// --- Legal documents

TEST_F(TRQRPDRegistrationVMTest, ALinkOpensItsDocumentScreenWithTheLookedUpAddress) {
    // The reply depends on the path of the request, so the final address shows which document was
    // asked for. A fixed reply would let a mix-up of the two documents pass.
    services_->onCall<TRQRPDLegalContentURLRequest>([](const TRQRPDLegalContentURLRequest& request) {
        const auto path = request.relativeURL();
        return FakeRPDServices::Answer(
            json{{"url", "https://wallet.example/legal/" +
                             std::string(path.find("PrivacyPolicy") != std::string::npos ? "privacy" : "terms")}});
    });
    std::vector<bool> answers;
    // Operation 1 is the privacy policy, as the content type and the address below confirm. The
    // callback is told whether the screen was opened, and here it must be called once with true.
    viewModel()->performLegalContentOperation(1, [&](bool opened) { answers.push_back(opened); });
    ASSERT_TRUE(testsupport::waitOnMain([&] { return !answers.empty(); }));
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_EQ(coordinator_->calls, std::vector<std::string>{"show 1"});
    const auto* legal = std::any_cast<std::shared_ptr<TRQRPDLegalContentVM>>(&coordinator_->shownParams.back());
    ASSERT_TRUE(legal && *legal);
    EXPECT_EQ((*legal)->legalContentType(), TRQRPDLegalContentType::privacyPolicy);
    ASSERT_TRUE((*legal)->url());
    EXPECT_EQ((*legal)->url()->absoluteString(), "https://wallet.example/legal/privacy");
    EXPECT_FALSE((*legal)->completionHandler());
}

// --- Form

TEST_F(TRQRPDRegistrationVMTest, ThePhoneFieldKeepsDigitsParenthesesAndHyphensInOrder) {
    const platform::Range end{3, 0};
    // The new text is put in at the range and the result is then filtered: "(55" with "5) 0a1-b"
    // gives "(555) 0a1-b", and without the space and the letters "(555)01-" is left. Replacing the
    // whole text by letters leaves an empty field.
    EXPECT_EQ(TRQRPDRegistrationVM::inputFieldPhoneNumber("(55", end, "5) 0a1-b"), "(555)01-");
    EXPECT_EQ(TRQRPDRegistrationVM::inputFieldPhoneNumber("555", {0, 3}, "letters"), "");
    // The range counts UTF-16 units, while the string is UTF-8. The accented letter is one unit
    // but two bytes, so {1, 1} must remove it whole; cutting by bytes would leave half a
    // character.
    EXPECT_EQ(TRQRPDRegistrationVM::inputFieldPhoneNumber("5\u00e95", {1, 1}, "6"), "565") << "UTF-16 range";
}

TEST_F(TRQRPDRegistrationVMTest, ThePasswordFieldRefusesTypingBeyondAPositiveMaximumOnly) {
    struct Case {
        json policy;
        std::string text;
        bool taken;
    };
    // With a maximum of 8, seven characters plus one typed make 8 and are taken, while eight plus
    // one make 9 and are refused. Zero, a negative value or a missing entry means no limit, so
    // even 40 characters accept another.
    const Case cases[] = {
        {{{"maxPasswordLength", 8}}, "1234567", true},
        {{{"maxPasswordLength", 8}}, "12345678", false},
        {{{"maxPasswordLength", 0}}, std::string(40, 'a'), true},
        {{{"maxPasswordLength", -3}}, std::string(40, 'a'), true},
        {json::object(), std::string(40, 'a'), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.policy.dump());
        TRQMerchantSDKContext::context().setFendrelAvailableWallet(
            TRQRPDAvailableWallet::initWithDictionary({{"walletId", "101"}, {"passwordPolicy", c.policy}}));
        // The range is an empty one at the end of the text, measured in UTF-16 units, which stands
        // for typing at the cursor. The method answers whether the change may be made.
        EXPECT_EQ(viewModel()->inputFieldPassword(c.text, {platform::text::length16(c.text), 0}, "x"), c.taken);
    }
    TRQMerchantSDKContext::context().setFendrelAvailableWallet(nullptr);
    EXPECT_TRUE(viewModel()->inputFieldPassword(std::string(40, 'a'), {40, 0}, "x")) << "no wallet, no limit";
}

TEST_F(TRQRPDRegistrationVMTest, TheAccountChecksStoreWhatValidates) {
    TRQRPDRegistrationVM::Message message;
    // An empty field is invalid but has no message, so a form not yet filled shows no error text.
    // A wrong value must leave nothing stored.
    EXPECT_FALSE(viewModel()->isValidNationalID(std::string(), message));
    EXPECT_EQ(message, "");
    EXPECT_FALSE(viewModel()->isValidNationalID(std::string("12-345"), message));
    EXPECT_FALSE(viewModel()->nationalID());
    EXPECT_TRUE(viewModel()->isValidNationalID(std::string("123-45-6789"), message));
    // What is stored is the number without its separators: "123-45-6789" becomes 123456789. The
    // format with its hyphens is available separately for showing it.
    EXPECT_EQ(viewModel()->nationalID(), "123456789");
    EXPECT_EQ(viewModel()->nationalIDFormat(), "ddd-dd-dddd");

    EXPECT_FALSE(viewModel()->isValidPassword(std::string("short"), message));
    EXPECT_FALSE(viewModel()->userDetail()->password);
    EXPECT_FALSE(viewModel()->isValidPhoneNumber(std::string("12"), country_, message));
    // A valid number isn't enough, since without a country it can't be checked or dialled. As
    // after the short number, nothing is written to the user detail.
    EXPECT_FALSE(viewModel()->isValidPhoneNumber(std::string("5550101234"), nullptr, message)) << "no country";
    EXPECT_FALSE(viewModel()->userDetail()->phoneDetails()->phoneNumber);
}

TEST_F(TRQRPDRegistrationVMTest, TheCardChecksFollowTheRecognizedBrand) {
    TRQRPDRegistrationVM::Message message;
    // The brand is recognized from the first six digits. Calling this method also sets the brand
    // that formatting and the number and code checks use, so it has to come before them, as it
    // does when the user types.
    EXPECT_FALSE(viewModel()->brandImageForCardNumber("41111"));
    EXPECT_FALSE(viewModel()->cardBrandDetail()) << "five digits: no brand";
    EXPECT_EQ(viewModel()->brandImageForCardNumber("411111"), "Brevant-light");
    // Nineteen digits in groups of four leave a last group of three, so nothing is cut off for
    // this brand.
    EXPECT_EQ(viewModel()->formatCardNumber("4111111111111111999"), "4111 1111 1111 1111 999");
    EXPECT_FALSE(viewModel()->isValidCardNumber(std::string("4111 1111 11"), message));
    EXPECT_EQ(message, "Enter 13 digits") << "too short: the shortest length";
    // Fourteen digits are neither too short nor an allowed length. The message then keeps its "%@"
    // as it is, unlike the one for ten digits above, which names the shortest length of 13.
    EXPECT_FALSE(viewModel()->isValidCardNumber(std::string("4111 1111 1111 11"), message));
    EXPECT_EQ(message, "Enter %@ digits") << "a length between the allowed ones: unformatted";
    EXPECT_FALSE(viewModel()->paymentCard()->accountNumber);
    EXPECT_FALSE(viewModel()->isValidCVV(std::string("12"), message));
    EXPECT_EQ(message, "Enter 3 digits of the code");
    EXPECT_FALSE(viewModel()->isValidCVV(std::string("1234"), message));
    EXPECT_EQ(message, "The code is too long");

    // This brand groups its digits 4-6-5. It is recognized and has an image, but the merchant
    // doesn't accept it, so the number fails for the brand and not for its length.
    EXPECT_EQ(viewModel()->brandImageForCardNumber("378282"), "Orlanda-light");
    EXPECT_FALSE(viewModel()->isValidCardNumber(std::string("3782 822463 10005"), message)) << "not accepted";
    EXPECT_EQ(message, "This card is not accepted here");

    // Three digits match no brand, which also clears the one recognized before. Formatting falls
    // back to groups of four and stops at 16 digits: the seventeenth, a 9, is dropped.
    viewModel()->brandImageForCardNumber("999");
    EXPECT_EQ(viewModel()->formatCardNumber("41111111111111119"), "4111 1111 1111 1111") << "no brand: 16 in fours";
    EXPECT_FALSE(viewModel()->isValidCardNumber(std::string("9999 9999"), message)) << "unknown brands never pass";

    EXPECT_TRUE(viewModel()->isValidExpiryDate(std::string("07/29"), nullptr));
    // The form takes a two-digit year and the card stores four digits. The expected century comes
    // from the clock, as in the code under test: in a year 20xx, "29" becomes 2029.
    const auto year = std::to_string(platform::Calendar().components(platform::Date::now()).year.value_or(0));
    EXPECT_EQ(viewModel()->paymentCard()->expiryMonth, "07");
    EXPECT_EQ(viewModel()->paymentCard()->expiryYear, year.substr(0, 2) + "29");
}

TEST_F(TRQRPDRegistrationVMTest, ThePostalCodeFollowsTheBillingCountry) {
    TRQRPDRegistrationVM::Message message;
    // The order of these lines matters. The postal code isn't required until selectedCountryName()
    // has been called, because that call settles the billing country from the merchant's setting
    // when the user has chosen none.
    EXPECT_FALSE(viewModel()->isZipCodeRequired()) << "no billing country yet";
    EXPECT_EQ(viewModel()->selectedCountryName(), "US") << "the merchant's express country";
    EXPECT_TRUE(viewModel()->isZipCodeRequired());
    EXPECT_FALSE(viewModel()->isValidZip(std::string(), message));
    EXPECT_EQ(message, "");
    EXPECT_FALSE(viewModel()->isValidZip(std::string("9410"), message));
    EXPECT_TRUE(viewModel()->isValidZip(std::string("94105"), message));
    EXPECT_EQ(viewModel()->paymentCard()->postalCode, "94105");
    // Taking the country away removes the requirement again, since the rule belongs to the country
    // and not to the code already stored.
    viewModel()->setUserSelectedCountry(nullptr);
    EXPECT_FALSE(viewModel()->isZipCodeRequired());
}

TEST_F(TRQRPDRegistrationVMTest, AScannedCardReachesTheFormAndTheCardEntry) {
    using Card = platform::ui::ScannedCard;
    std::vector<std::string> received;
    std::optional<std::string> storedWhenCalled;
    // Recognizing the brand first gives the scanned number its grouping below.
    viewModel()->brandImageForCardNumber("411111");
    viewModel()->scanCard([&](std::string number, std::string year, std::string month) {
        received = {std::move(number), std::move(year), std::move(month)};
        // Read inside the callback, because the form checks the card again as soon as it gets the
        // values. The number must therefore be in the payment card before the callback runs, not
        // merely by the end of the scan.
        storedWhenCalled = viewModel()->paymentCard()->accountNumber;
    });
    ASSERT_EQ(coordinator_->calls, std::vector<std::string>{"show 8"});
    // The scan screen gets its completion as a parameter. The test takes it from there and calls
    // it in place of the camera: with no card, with a card without a number and with a text that
    // has no digits, none of which may reach the form.
    const auto* completion =
        std::any_cast<std::shared_ptr<TRQRPDScanCardCompletionBlock>>(&coordinator_->shownParams.back());
    ASSERT_TRUE(completion && *completion);
    (**completion)(nullptr);
    (**completion)(std::make_shared<Card>(Card{std::nullopt, 3, 2029}));
    (**completion)(std::make_shared<Card>(Card{std::string("no digits"), 3, 2029}));
    EXPECT_TRUE(received.empty()) << "no card or no number changes nothing";
    EXPECT_FALSE(viewModel()->paymentCard()->accountNumber);

    (**completion)(std::make_shared<Card>(Card{std::string("4111111111111111"), 3, 2029}));
    EXPECT_EQ(received, (std::vector<std::string>{"4111 1111 1111 1111", "29", "03"}));
    EXPECT_EQ(storedWhenCalled, "4111 1111 1111 1111") << "stored before the form checks it again";
    EXPECT_EQ(viewModel()->paymentCard()->expiryMonth, "03");
    EXPECT_EQ(viewModel()->paymentCard()->expiryYear, "29");

    struct Case {
        std::int64_t month, year;
        std::vector<std::string> expected;
    };
    // Month and year are passed on as two digits with no range check, which is left to the expiry
    // field. The year keeps its last two digits, so 123456 gives 56, and a negative one wraps into
    // 0 to 99, so -1 gives 99. Month 0 becomes "00" and 13 stays 13.
    const Case cases[] = {
        {13, 29, {"4111 1111 1111 1111", "29", "13"}},
        {0, 123456, {"4111 1111 1111 1111", "56", "00"}},
        {7, -1, {"4111 1111 1111 1111", "99", "07"}},
    };
    for (const auto& c : cases) {
        (**completion)(std::make_shared<Card>(Card{std::string("4111 1111 1111 1111"), c.month, c.year}));
        EXPECT_EQ(received, c.expected) << c.month << " " << c.year;
    }
}

}  // namespace
