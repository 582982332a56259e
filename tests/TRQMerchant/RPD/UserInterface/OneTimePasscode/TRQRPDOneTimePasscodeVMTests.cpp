/*
 * Drives the one-time passcode view model through sending a code, verifying it and, where asked,
 * creating a PIN, against fake services and a coordinator that records the screens it is asked to
 * show. A test scripts the service answers, calls the view model, then waits until a callback or a
 * recorded screen shows that the work is done. Results are read from the requests the fake
 * received, the recorded screens, and the shared context and stores. A code has to pass isValidOTP
 * before performVerifyOTP is called, because the latter takes no code of its own.
 */
#include "TRQMerchant/RPD/UserInterface/OneTimePasscode/TRQRPDOneTimePasscodeVM.h"

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "TRQMerchant/RPD/Model/TRQRPDPaymentCardBrandInfo.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/Model/TRQRPDWallet.h"
#include "TRQMerchant/RPD/RPDService/OTP/TRQRPDSendOTPRequest.h"
#include "TRQMerchant/RPD/RPDService/OTP/TRQRPDSendOTPResponse.h"
#include "TRQMerchant/RPD/RPDService/OTP/TRQRPDVerifyOTPRequest.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDRegisterPinRequest.h"
#include "TRQMerchant/RPD/Security/TRQRPDTokenManager.h"
#include "TRQMerchant/RPD/UserInterface/OneTimePasscode/TRQRPDOneTimePasscodeFeatureVM.h"
#include "TRQMerchant/RPD/UserInterface/PinOperation/TRQRPDPinOperationVM.h"
#include "TRQMerchant/RPD/UserInterface/SelectPayment/TRQRPDSelectPaymentFeatureVM.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Persistence/TRQPaymentCardStore.h"
#include "TRQMerchant/SupportingComponents/Persistence/TRQWalletPreferenceStore.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/InternalException.h"
#include "tests/TRQMerchant/Checkout/ExpressCheckoutFixture.h"
#include "tests/TRQMerchant/RPD/RPDService/FakeRPDServices.h"
#include "tests/support/KeychainFixture.h"
#include "tests/support/RunLoopHelpers.h"

namespace {

using nlohmann::json;
using trqtest::FakeRPDServices;
using FlowType = TRQRPDSignInFlowType;

constexpr const char* kToken = "ST-otp";
// Differs from the "context-instance" and "stored-instance" ids set in the fixture, so an
// assertion can tell which of the three sources a value came from.
constexpr const char* kInstance = "instance-otp";

// Two cards rather than one, so the size checks after a verification show that the whole list was
// taken over.
json cardsReply() {
    return {
        {"paymentCardsDetails",
         json::array({{{"id", "card-1"}, {"maskedAccountNumber", "1111"}, {"networkDetails", {{"code", "brevant"}}}},
                      {{"id", "card-2"}, {"maskedAccountNumber", "4444"}, {"networkDetails", {{"code", "tesmo"}}}}})}};
}

// Gives each test scripted services, a recording coordinator and known values in the shared
// context. The helpers use fatal assertions, which only leave the helper itself, so tests wrap
// those calls in ASSERT_NO_FATAL_FAILURE to stop as well.
class TRQRPDOneTimePasscodeVMTest : public trqtest::ExpressCheckoutTest {
protected:
    TRQRPDOneTimePasscodeVMTest() {
        auto& express = TRQRPDServiceContext::context();
        TRQRPDServiceContext::resetWallet();
        // The context and the persisted settings get different instance ids on purpose: a flow
        // that overwrites one but not the other would otherwise go unnoticed.
        express.setMerchantInstanceId(std::string("context-instance"));
        express.setMerchantCheckoutId(std::string("checkout-9"));
        express.setPreferredLocale(platform::Locale("en_US"));
        TRQRPDUtils::persistMerchantInstanceId("stored-instance");
        // Default answers are successes. A test that wants a failure calls answer again for the
        // same request type before it triggers the request.
        services_->answer<TRQRPDSendOTPRequest>(json{{"maskedRecipient", "ja******@example.com"}});
        services_->answer<TRQRPDVerifyOTPRequest>(cardsReply());
        services_->answer<TRQRPDRegisterPinRequest>(json{{"credentialId", "CRED-1"}});
    }
    ~TRQRPDOneTimePasscodeVMTest() override {
        // The order matters: first the outstanding answers, then the main queue work they may have
        // posted, and only then the shared state is reset. Resetting earlier would let a late
        // callback write into it again.
        EXPECT_TRUE(services_->waitUntilAnswered());
        testsupport::drainMain();
        TRQMerchantSDKContext::context().setPaymentCards(std::nullopt);
        // The flag lives in a shared instance, so a test that turned it on would otherwise change
        // the path taken by the next one.
        setPinAuthentication(false);
        // The view models it was given hold it: let both go.
        coordinator_->shown.clear();
    }

    static void setPinAuthentication(bool on) { TRQRPDFeatureFlags::sharedInstance().setPinAuthenticationEnabled(on); }

    // Both coordinators are attached here because creation does not take them. The view model gets
    // the same objects the fixture holds, which is how a test can inspect requests and screens
    // afterwards.
    std::shared_ptr<TRQRPDOneTimePasscodeVM> makeViewModel(FlowType flowType = FlowType::newSignIn, bool isEmail = true,
                                                           bool shouldCreatePin = false) {
        auto viewModel = TRQRPDOneTimePasscodeFeatureVM::initWithSignInFlowType(
            flowType, std::string(kToken), std::string(kInstance), isEmail, 6, shouldCreatePin);
        viewModel->setFlowCoordinator(coordinator_);
        viewModel->setServiceCoordinator(services_);
        return viewModel;
    }

    // Sends over `email`, then verifies "123456"; runs until the
    // verification answered.
    void sendAndVerify(TRQRPDOneTimePasscodeVM& viewModel, bool email) {
        bool sent = false;
        viewModel.performSendOTP(
            email, false, [&](const auto&) { sent = true; }, nullptr);
        ASSERT_TRUE(testsupport::waitOnMain([&] { return sent; }));
        TRQRPDOneTimePasscodeVM::Message message;
        // This call also stores the code in the view model, and the verification below sends that
        // stored value.
        ASSERT_TRUE(viewModel.isValidOTP(std::string("123456"), message));
        bool verified = false;
        viewModel.performVerifyOTP(
            [&] {
                verified = true;
                // Records how many screens had been requested at the moment of the callback. A
                // count of 1 proves the next screen came first, which a check after the wait could
                // not show.
                shownAtSuccess_ = coordinator_->shown.size();
                successOnMain_ = platform::DispatchQueue::main()->isCurrent();
            },
            [&](const TRVServiceError&) { verified = true; });
        // A failed verification also ends this wait, so returning normally does not mean success.
        // Tests tell the two apart by the screens and stored values they check next.
        ASSERT_TRUE(testsupport::waitOnMain([&] { return verified; }));
    }

    // A long-lived token on the device, as an earlier checkout left it.
    static void saveLongLivedToken() {
        // One base time for both expiries: 10 days and 30 days ahead, the first being 10 * 86400 =
        // 864000 seconds. Both lie in the future, so the token is not already expired when a test
        // starts.
        const auto now = platform::Date::now();
        testsupport::Awaited<bool> saved;
        TRQRPDTokenManager("ZW5jcnlwdGVk", "10", "30", now.addingTimeInterval(10 * 86400.0),
                           now.addingTimeInterval(30 * 86400.0))
            .save([&](std::optional<platform::Error> error) { saved.set(!error); });
        ASSERT_EQ(saved.wait(), true);
    }
    // Whether the stored token is gone within a moment.
    static bool tokenGoes() {
        // Polls because the removal may finish after the verification callback. Where a test
        // expects false, the 500 ms is the window in which an unwanted removal would be caught.
        // Each poll builds a new manager instead of asking the one that saved.
        return testsupport::waitOnMain([] { return !TRQRPDTokenManager().encryptedToken(); },
                                       std::chrono::milliseconds(500));
    }

    // Reduces the records to screen numbers in the order requested, so one comparison covers which
    // screens opened, how many and in what sequence.
    std::vector<std::int64_t> shownScreens() const {
        std::vector<std::int64_t> screens;
        for (const auto& shown : coordinator_->shown) {
            screens.push_back(shown.screen);
        }
        return screens;
    }

    std::shared_ptr<FakeRPDServices> services_ = std::make_shared<FakeRPDServices>();
    std::shared_ptr<trqtest::RecordingFlowCoordinator> coordinator_ =
        std::make_shared<trqtest::RecordingFlowCoordinator>();
    std::size_t shownAtSuccess_ = 0;
    bool successOnMain_ = false;
};

TEST_F(TRQRPDOneTimePasscodeVMTest, ThePlainInitialiserRaises) {
    EXPECT_THROW(TRQRPDOneTimePasscodeVM::init(), platform::InternalException);
    EXPECT_THROW(TRQRPDOneTimePasscodeFeatureVM::init(), platform::InternalException);
}

// Runs three sends through one view model, so a channel or resend flag kept from the previous send
// would show up in the next case.
TEST_F(TRQRPDOneTimePasscodeVMTest, SendsCarryTheChannelTheResendFlagAndTheLanguageCodeAndKeepTheRecipient) {
    const auto viewModel = makeViewModel();
    EXPECT_FALSE(viewModel->shouldKeepInNavigationStack()) << "false at creation";
    struct Case {
        bool email;
        bool resend;
        const char* channel;
    };
    const Case cases[] = {{true, false, "EMAIL"}, {false, true, "SMS"}, {true, true, "EMAIL"}};
    for (const auto& c : cases) {
        bool onMain = false;
        // Declared inside the loop so that each pass starts empty; otherwise the wait would
        // succeed at once on the previous reply.
        std::optional<std::string> recipient;
        viewModel->performSendOTP(
            c.email, c.resend,
            [&](const std::shared_ptr<const TRQRPDSendOTPResponse>& reply) {
                onMain = platform::DispatchQueue::main()->isCurrent();
                recipient = reply->maskedRecipient;
            },
            nullptr);
        ASSERT_TRUE(testsupport::waitOnMain([&] { return recipient.has_value(); }));
        EXPECT_TRUE(onMain);
        EXPECT_EQ(viewModel->maskedUserName(), "ja******@example.com");
        const json sent = services_->requests<TRQRPDSendOTPRequest>().back()->dictionaryRepresentation();
        EXPECT_EQ(sent["channel"], c.channel);
        EXPECT_EQ(sent["resendOtp"], c.resend);
        // The fixture sets the locale "en_US"; the region is dropped and "en" is sent.
        EXPECT_EQ(sent["preferredLanguage"], "en") << "the language alone";
        EXPECT_EQ(sent["secureToken"], kToken);
        EXPECT_EQ(sent["merchantAppInstanceId"], kInstance);
        EXPECT_EQ(sent["walletId"], "101");
    }
}

TEST_F(TRQRPDOneTimePasscodeVMTest, AFailedSendReachesTheCallbackUnchangedOnTheMainQueue) {
    // Replaces the successful answer set by the fixture.
    services_->answer<TRQRPDSendOTPRequest>(FakeRPDServices::serverError("SECURE_TOKEN_USAGE_EXCEED", "used up"));
    const auto viewModel = makeViewModel();
    std::optional<TRVServiceError> failure;
    bool onMain = false;
    viewModel->performSendOTP(true, false, nullptr, [&](const TRVServiceError& error) {
        onMain = platform::DispatchQueue::main()->isCurrent();
        failure = error;
    });
    ASSERT_TRUE(testsupport::waitOnMain([&] { return failure.has_value(); }));
    EXPECT_TRUE(onMain);
    EXPECT_EQ(failure->code, "SECURE_TOKEN_USAGE_EXCEED");
    EXPECT_EQ(failure->message, "used up");
    // No send has succeeded on this view model, so there is no recipient to show.
    EXPECT_EQ(viewModel->maskedUserName(), std::nullopt);
}

TEST_F(TRQRPDOneTimePasscodeVMTest, ANewSignInStoresTheWalletAndItsSettingsThenOpensSelectPaymentBeforeTheCallback) {
    // Saved first, so that the later check sees a real removal and not a token that was never
    // there.
    ASSERT_NO_FATAL_FAILURE(saveLongLivedToken());
    const auto viewModel = makeViewModel(FlowType::newSignIn, true);
    // The view model is created with email true but the code is sent by SMS. The two differ so
    // that the stored channel below can be traced to the view model and not to the last send.
    ASSERT_NO_FATAL_FAILURE(sendAndVerify(*viewModel, false));
    EXPECT_TRUE(tokenGoes()) << "a new sign-in drops the earlier long-lived token";

    const json sent = services_->requests<TRQRPDVerifyOTPRequest>().back()->dictionaryRepresentation();
    EXPECT_EQ(sent["otpValue"], "123456");
    EXPECT_EQ(sent["merchantCheckoutIdentifier"], "checkout-9");
    EXPECT_EQ(sent["merchantAppInstanceId"], kInstance);
    EXPECT_EQ(sent["secureToken"], kToken);
    EXPECT_EQ(sent["preferredLanguage"], "en");

    const auto cards = TRQMerchantSDKContext::context().paymentCards();
    ASSERT_TRUE(cards);
    ASSERT_EQ(cards->size(), 2u);
    EXPECT_TRUE(TRQWalletPreferenceStore::store().getFirstWallet()) << "the wallet is remembered";
    const auto stored = TRQPaymentCardStore::store().getAllCardsForWallet("101");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), 2u);
    // Was "context-instance" before; only this flow replaces it, as the test of the other flows
    // shows by contrast.
    EXPECT_EQ(TRQRPDServiceContext::context().merchantInstanceId(), kInstance);
    EXPECT_EQ(TRQRPDUtils::retrieveMerchantInstanceId(), kInstance) << "a new settings record";
    EXPECT_EQ(TRQRPDUtils::retrieveMaskedUserName(), "ja******@example.com") << "written after the instance id";
    EXPECT_TRUE(TRQRPDUtils::retrieveIsEmail()) << "the view model's channel (the screen switches it)";

    ASSERT_EQ(shownScreens(), std::vector<std::int64_t>{2});
    // The pointer form of any_cast returns null on a type mismatch instead of throwing, so the
    // next line can check both the type and that the shared pointer is set.
    const auto* next = std::any_cast<std::shared_ptr<TRQRPDSelectPaymentFeatureVM>>(&coordinator_->shown[0].params);
    ASSERT_TRUE(next && *next);
    EXPECT_EQ((*next)->secureToken(), kToken);
    EXPECT_EQ(shownAtSuccess_, 1u) << "the next screen was asked for before the callback";
    EXPECT_TRUE(successOnMain_);
    EXPECT_FALSE(viewModel->shouldKeepInNavigationStack());
}

// The counterpart of the new sign-in: the token and both instance ids must survive, while the
// masked name and channel are still written.
TEST_F(TRQRPDOneTimePasscodeVMTest, OtherFlowsKeepTheStoredInstanceIdAndFlowOneOpensAddCard) {
    struct Case {
        FlowType flowType;
        std::int64_t next;
    };
    for (const Case c : {Case{FlowType::signInToAddCard, 9}, Case{FlowType::returningUserWithoutPin, 2}}) {
        SCOPED_TRACE(static_cast<int>(c.flowType));
        // The coordinator is shared by both passes. Without clearing it the second pass would see
        // 9 followed by 2 instead of 2 alone.
        coordinator_->shown.clear();
        ASSERT_NO_FATAL_FAILURE(saveLongLivedToken());
        const auto viewModel = makeViewModel(c.flowType, false);
        ASSERT_NO_FATAL_FAILURE(sendAndVerify(*viewModel, false));
        EXPECT_FALSE(tokenGoes()) << "the long-lived token stays";
        EXPECT_EQ(TRQRPDUtils::retrieveMerchantInstanceId(), "stored-instance");
        EXPECT_EQ(TRQRPDServiceContext::context().merchantInstanceId(), "context-instance");
        EXPECT_EQ(TRQRPDUtils::retrieveMaskedUserName(), "ja******@example.com") << "every flow";
        EXPECT_FALSE(TRQRPDUtils::retrieveIsEmail());
        EXPECT_EQ(shownScreens(), std::vector<std::int64_t>{c.next});
        if (c.next == 9) {
            ASSERT_TRUE(viewModel->addCardHandOver());
            EXPECT_EQ(viewModel->addCardHandOver()->addCardFlowType, 0);
            EXPECT_EQ(viewModel->addCardHandOver()->secureToken, kToken);
        }
    }
}

TEST_F(TRQRPDOneTimePasscodeVMTest, APinIsCreatedOnlyWithPinAuthenticationOnAndThenRegisteredBeforeTheNextScreen) {
    // Off: straight on, whatever the sign-in asked.
    const auto withoutFlag = makeViewModel(FlowType::newSignIn, true, true);
    ASSERT_NO_FATAL_FAILURE(sendAndVerify(*withoutFlag, true));
    EXPECT_EQ(shownScreens(), std::vector<std::int64_t>{2});

    setPinAuthentication(true);
    // Drops the screen 2 left by the first half, so the lists below start with the PIN screen.
    coordinator_->shown.clear();
    const auto viewModel = makeViewModel(FlowType::newSignIn, true, true);
    ASSERT_NO_FATAL_FAILURE(sendAndVerify(*viewModel, true));
    // Only the PIN screen has opened: the verification has succeeded, but select payment waits
    // until the PIN is registered.
    ASSERT_EQ(shownScreens(), std::vector<std::int64_t>{12});
    EXPECT_TRUE(viewModel->shouldKeepInNavigationStack()) << "under the PIN screen";
    const auto pin = viewModel->pinOperationVM();
    ASSERT_TRUE(pin);
    EXPECT_EQ(std::any_cast<std::shared_ptr<TRQRPDPinOperationVM>>(coordinator_->shown[0].params), pin);
    EXPECT_EQ(pin->pinOperationType(), TRQRPDPinOperationType::create);

    // An empty string and no value at all are separate inputs, and both must be ignored. Draining
    // the main queue afterwards gives a wrongly queued request the chance to appear before the
    // check.
    pin->pinOperationCompletion()(std::string(), TRQRPDPinOperationAction::pinEntered);
    pin->pinOperationCompletion()(std::nullopt, TRQRPDPinOperationAction::pinEntered);
    testsupport::drainMain();
    EXPECT_TRUE(services_->requests<TRQRPDRegisterPinRequest>().empty()) << "no PIN, nothing sent";

    pin->pinOperationCompletion()(std::string("2580"), TRQRPDPinOperationAction::pinEntered);
    // Registration reports through no callback here, so the second recorded screen serves as the
    // sign that it has finished.
    ASSERT_TRUE(testsupport::waitOnMain([&] { return coordinator_->shown.size() == 2; }));
    const json sent = services_->requests<TRQRPDRegisterPinRequest>().back()->dictionaryRepresentation();
    EXPECT_EQ(sent["pin"], "2580");
    EXPECT_EQ(sent["secureToken"], kToken);
    EXPECT_EQ(sent["walletId"], "101");
    EXPECT_EQ(sent["merchantAppInstanceId"], kInstance) << "the express context's, set by the new sign-in";
    EXPECT_EQ(shownScreens(), (std::vector<std::int64_t>{12, 2}));
    // The view model has let go of its PIN view model; the local pointer still keeps the object
    // alive for this test.
    EXPECT_FALSE(viewModel->pinOperationVM());
    EXPECT_TRUE(TRQRPDUtils::retrieveIsPinCreated());
    EXPECT_FALSE(viewModel->shouldKeepInNavigationStack());
}

TEST_F(TRQRPDOneTimePasscodeVMTest,
       AFailedPinRegistrationGoesToTheScreensBlockAndContinuingOpensSelectPaymentInFlowOne) {
    setPinAuthentication(true);
    services_->answer<TRQRPDRegisterPinRequest>(FakeRPDServices::serverError("INTERNAL_FALIURE", "no PIN today"));
    const auto viewModel = makeViewModel(FlowType::signInToAddCard, true, true);
    std::vector<TRVServiceError> failures;
    // Set before the PIN is entered, since this block is the only way the test learns of the
    // failure.
    viewModel->setRegisterPINFailureBlock([&](const TRVServiceError& error) { failures.push_back(error); });
    ASSERT_NO_FATAL_FAILURE(sendAndVerify(*viewModel, true));
    ASSERT_TRUE(viewModel->pinOperationVM());
    viewModel->pinOperationVM()->pinOperationCompletion()(std::string("2580"), TRQRPDPinOperationAction::pinEntered);
    ASSERT_TRUE(testsupport::waitOnMain([&] { return !failures.empty(); }));
    EXPECT_EQ(failures.front().message, "no PIN today");
    EXPECT_FALSE(TRQRPDUtils::retrieveIsPinCreated());
    // The failure alone moves nothing: the PIN screen stays the last one until the caller decides
    // to continue.
    EXPECT_EQ(shownScreens(), std::vector<std::int64_t>{12});

    // Without a PIN this flow type goes to screen 9 after verifying. Continuing explicitly after
    // the failure gives 2 instead.
    viewModel->gotoSelectPaymentMethod();
    EXPECT_EQ(shownScreens(), (std::vector<std::int64_t>{12, 2})) << "select payment, not add card";
}

TEST_F(TRQRPDOneTimePasscodeVMTest, AVerificationIsTakenOnceAtATimeAndAFailureLetsTheNextOneGo) {
    services_->answer<TRQRPDVerifyOTPRequest>(FakeRPDServices::serverError("INVALID_AUTHCODE_LOGIN_2FA", "wrong"));
    const auto viewModel = makeViewModel();
    TRQRPDOneTimePasscodeVM::Message message;
    ASSERT_TRUE(viewModel->isValidOTP(std::string("111111"), message));
    // The rejected code must not overwrite the accepted one, so "111111" is still what the
    // verifications below send.
    EXPECT_FALSE(viewModel->isValidOTP(std::string(), message)) << "an empty code is not valid";
    EXPECT_EQ(viewModel->otpValue(), "111111") << "only a valid code is kept";

    std::vector<std::string> codes;
    // Holding the answers keeps the first verification in progress while the second call arrives.
    // Without it the first could finish early and the second would be a legitimate new attempt.
    services_->holdAnswers();
    viewModel->performVerifyOTP(nullptr, [&](const TRVServiceError& error) { codes.push_back(*error.code); });
    viewModel->performVerifyOTP(nullptr, [&](const TRVServiceError& error) { codes.push_back(*error.code); });
    EXPECT_EQ(services_->requests<TRQRPDVerifyOTPRequest>().size(), 1u) << "the second is ignored";
    services_->releaseAnswers();
    ASSERT_TRUE(testsupport::waitOnMain([&] { return !codes.empty(); }));
    // Exactly one entry: the ignored call sent no request, and its failure callback did not run
    // either.
    EXPECT_EQ(codes, std::vector<std::string>{"INVALID_AUTHCODE_LOGIN_2FA"});

    services_->answer<TRQRPDVerifyOTPRequest>(cardsReply());
    bool verified = false;
    // Works without another isValidOTP call, because the code accepted earlier is still stored
    // after the failure. Reaching the callback shows that the failure ended the one-at-a-time
    // block.
    viewModel->performVerifyOTP([&] { verified = true; }, nullptr);
    ASSERT_TRUE(testsupport::waitOnMain([&] { return verified; }));
    EXPECT_EQ(shownScreens(), std::vector<std::int64_t>{2});
}

}  // namespace
