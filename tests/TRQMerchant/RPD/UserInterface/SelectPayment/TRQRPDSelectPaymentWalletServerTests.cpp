// The select-payment view model against the sandbox wallet server on
// loopback, with the real service client, biometric router and keychain:
// the enrolment's public key in the sealed token checkout, the long-lived
// token the wallet encrypted to it saved with its key, and the pairing
// authorization of the add-payment-method ending; and the screen paying
// through the wallet.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TRQMerchant/Checkout/Models/TRQAmount.h"
#include "TRQMerchant/Checkout/Models/TRQCheckoutRequest.h"
#include "TRQMerchant/Checkout/Models/TRQPaymentMethod.h"
#include "TRQMerchant/Checkout/TRQCheckout.h"
#include "TRQMerchant/Checkout/UserInterface/TRQWindow.h"
#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/Security/TRQBiometricRouter.h"
#include "TRQMerchant/RPD/Security/TRQRPDTokenManager.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDNavigation.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDButton.h"
#include "TRQMerchant/RPD/UserInterface/SelectPayment/TRQRPDSelectPaymentConstants.h"
#include "TRQMerchant/RPD/UserInterface/SelectPayment/TRQRPDSelectPaymentFeatureVM.h"
#include "TRQMerchant/RPD/UserInterface/SelectPayment/TRQRPDSelectPaymentVC.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDExceptionManager.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/ViewQuery.h"
#include "sandbox/WalletServer.h"
#include "tests/TRQMerchant/RPD/RPDService/WalletServiceFixture.h"
#include "tests/TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDScreenTestSupport.h"
#include "tests/TRQMerchant/RPD/UserInterface/SelectPayment/SelectPaymentFixture.h"
#include "tests/support/KeychainFixture.h"
#include "tests/support/RunLoopHelpers.h"
#include "tests/support/ScriptedAuthentication.h"
#include "tests/support/TestPKI.h"

namespace {

using nlohmann::json;
using sandbox::WalletOperation;
using sandbox::WalletOutcome;
using Answer = testsupport::ScriptedAuthenticationProvider::Answer;

// Puts a request, a recording strategy and the wallet's address into process-wide contexts before
// each test, and undoes the shared parts in the destructor. A test acts through viewModel_ and
// then checks three places: the request the wallet received, the response the strategy got, and
// the calls the coordinator recorded.
class TRQRPDSelectPaymentWalletServerTest : public trqtest::WalletServiceFixture {
protected:
    // The old checkout is read in the initializer list because the body replaces it at the end.
    // wallet_ has a default member initializer, so it already exists when the body asks for its
    // host and endpoints.
    TRQRPDSelectPaymentWalletServerTest() : previousCheckout_(TRQMerchantSDKContext::context().checkout()) {
        setWalletHost(wallet_.hostAndPort());
        setWalletEndpoints(wallet_.walletServerEndpoints());
        TRQMerchantSDKContext::context().configuration()->setMerchantUserId("merchant-user");
        TRQRPDFeatureFlags::sharedInstance().setupDefaultConfiguration();
        auto& express = TRQRPDServiceContext::context();
        express.setMerchantInstanceId(std::string("instance-1"));
        express.setMerchantCheckoutId(std::string("checkout-1"));
        express.setPreferredLocale(platform::Locale("en_US"));

        auto request = std::make_shared<TRQCheckoutRequest>();
        request->amount = std::make_shared<TRQAmount>();
        request->amount->setTotal(20.0);
        request->amount->setCurrencyCode(std::string("USD"));
        request->amount->setCurrencyNumber(std::string("840"));
        request->cartId = "cart-7";
        strategy_->setCheckoutRequest(request);
        TRQMerchantSDKContext::context().setCheckout(TRQCheckout::initWithCheckoutType(strategy_));

        // The secure token is issued by the same server that later receives the checkout.
        viewModel_ = TRQRPDSelectPaymentFeatureVM::initWithSecureToken(wallet_.issueSecureToken());
        viewModel_->setFlowCoordinator(coordinator_);
    }
    ~TRQRPDSelectPaymentWalletServerTest() override {
        // The view model goes first and the main queue is drained next, so blocks still queued run
        // while the wallet and the recorders they may reach are alive. Only then is the wallet
        // stopped.
        viewModel_ = nullptr;
        testsupport::drainMain();
        wallet_.stop();
        TRQMerchantSDKContext::context().setCheckout(previousCheckout_);
        // The cards are set by the screen test, the handler and the flag by the pairing test. All
        // of them live in shared contexts and would otherwise carry over into the next test.
        TRQMerchantSDKContext::context().setPaymentCards(std::nullopt);
        TRQMerchantSDKContext::context().setAddPaymentMethodHandler(nullptr);
        TRQRPDServiceContext::context().setIsAddFendrelPaymentMethod(false);
        TRQRPDExceptionManager::sharedManager()->stopExceptionHandling();
    }

    // Continue with a card of the wallet; true once a callback came.
    bool pressContinue() {
        const auto card = TRQRPDPaymentCardBrandInfo::initWithDictionary(
            {{"id", "card-1"}, {"maskedAccountNumber", "1111"}, {"networkDetails", {{"code", "brevant"}}}});
        viewModel_->setSelectedPaymentCard(card);
        // A failure without a code is recorded as "failure " with nothing after it, so it still
        // counts as a callback.
        viewModel_->performCheckout(
            [this](auto) { calls_.push_back("success"); },
            [this](const TRVServiceError& error) { calls_.push_back("failure " + error.code.value_or("")); });
        // True for success and failure alike, so callers compare calls_ when the kind matters.
        // False means 15 seconds passed without a callback. calls_ is not cleared here, so a
        // second press in the same test would return at once.
        return testsupport::waitOnMain([&] { return !calls_.empty(); }, std::chrono::seconds(15));
    }

    // Takes the encrypted token from the stored record and decrypts it through the real router
    // with a scripted approval. An empty result covers both a wait that ended without a callback
    // and a callback that brought no token.
    std::optional<std::string> decryptStoredToken() {
        authentication_->script({Answer::approve});
        testsupport::Awaited<std::optional<std::string>> decrypted;
        TRQBiometricRouter router;
        router.decryptLongLivedToken(TRQRPDTokenManager().encryptedToken(),
                                     [&](std::optional<std::string> token, auto) { decrypted.set(token); });
        return decrypted.wait().value_or(std::nullopt);
    }

    sandbox::WalletServer wallet_{testsupport::testPKI().serverCredentials(),
                                  testsupport::testPKI().walletEncryption()};
    std::shared_ptr<testsupport::ScriptedAuthenticationProvider> authentication_ =
        std::make_shared<testsupport::ScriptedAuthenticationProvider>();
    // Declared after authentication_ because members are initialized in declaration order and this
    // one is built from it.
    testsupport::ScopedAuthenticationProvider installedAuthentication_{authentication_};
    std::shared_ptr<trqtest::RecordingStrategy> strategy_ = std::make_shared<trqtest::RecordingStrategy>();
    std::shared_ptr<trqtest::RecordingCoordinator> coordinator_ = std::make_shared<trqtest::RecordingCoordinator>();
    std::shared_ptr<TRQRPDSelectPaymentVM> viewModel_;
    // One entry for each callback of pressContinue, in order of arrival: "success", or "failure "
    // followed by the error code.
    std::vector<std::string> calls_;

private:
    // Declared last, yet still initialized before the constructor body puts the test's own
    // checkout in place.
    std::shared_ptr<TRQCheckout> previousCheckout_;
};

TEST_F(TRQRPDSelectPaymentWalletServerTest, EnrolmentSendsThePublicKeySealedAndKeepsTheTokenTheWalletEncryptedToIt) {
    ASSERT_TRUE(pressContinue());
    ASSERT_EQ(calls_, std::vector<std::string>{"success"});

    const auto sent = wallet_.lastRequest(WalletOperation::checkoutWithToken);
    ASSERT_TRUE(sent);
    // rawBody is the request as it arrived, with the content inside "payload"; body is the content
    // the wallet could read from it. Checking both shows that the public key travelled sealed and
    // was still readable to the wallet.
    EXPECT_TRUE(json::parse(sent->rawBody).contains("payload")) << "sealed";
    ASSERT_TRUE(sent->body);
    ASSERT_TRUE((*sent->body)["publicKey"].is_string());
    EXPECT_FALSE((*sent->body)["publicKey"].get<std::string>().empty());
    EXPECT_EQ((*sent->body)["transactionDetails"]["cardId"], "card-1");
    EXPECT_EQ((*sent->body)["transactionDetails"]["cartId"], "cart-7");
    EXPECT_EQ((*sent->body)["expressCheckoutEnabled"], false);

    // A manager built only now finds the record, so the values come from storage and not from an
    // object of the view model.
    const TRQRPDTokenManager record;
    ASSERT_TRUE(record.encryptedToken());
    EXPECT_EQ(record.thresholdTime(), "25");
    EXPECT_EQ(record.expiryTime(), "30");
    EXPECT_FALSE(record.isTokenExpired());
    // The wallet encrypted the token to the public key it was sent, so decrypting it here works
    // only if the matching private key was kept.
    const auto token = decryptStoredToken();
    ASSERT_TRUE(token) << "the private key was stored with the token";
    // rfind with position 0 can match only at the start: "LLT5" gives 0, while "xLLT5" gives npos.
    // The checks for "TX" and "PAIR" use the same prefix test.
    EXPECT_EQ(token->rfind("LLT", 0), 0u) << *token;

    ASSERT_EQ(strategy_->responses.size(), 1u);
    EXPECT_EQ(strategy_->responses.front()["transactionId"].get<std::string>().rfind("TX", 0), 0u);
}

// The text "soon" is stored unchanged. As a threshold it counts as crossed, yet the token does not
// count as expired and can still be decrypted, so an unreadable number of days costs neither the
// payment nor the token.
TEST_F(TRQRPDSelectPaymentWalletServerTest, ABiometricBlockWithDaysThatAreNoNumbersIsSavedAndTheCheckoutEnds) {
    wallet_.setOutcome(WalletOperation::checkoutWithToken,
                       WalletOutcome::success({{"rpdBiometricResponse", {{"thresholdTimeInDays", "soon"}}}}));
    ASSERT_TRUE(pressContinue());
    EXPECT_EQ(calls_, std::vector<std::string>{"success"});
    const TRQRPDTokenManager record;
    EXPECT_EQ(record.thresholdTime(), "soon");
    EXPECT_TRUE(record.isTokenThresholdLimitCrossed());
    EXPECT_FALSE(record.isTokenExpired());
    EXPECT_TRUE(decryptStoredToken());
    EXPECT_EQ(strategy_->responses.size(), 1u);
}

// A step-up leaves the payment open: the strategy has no response yet, and the view model holds
// the pending verification instead. pressContinue still returns true, since some callback came;
// its kind is not checked here.
TEST_F(TRQRPDSelectPaymentWalletServerTest, AStepUpFromTheWalletOpensTheVerificationAtItsPage) {
    wallet_.setOutcome(WalletOperation::checkoutWithToken, WalletOutcome::withStepUp());
    ASSERT_TRUE(pressContinue());
    EXPECT_TRUE(strategy_->responses.empty());
    ASSERT_TRUE(viewModel_->pending3DSVerification());
    // Only the beginning of the address is compared, so the wallet may append to its step-up path.
    EXPECT_EQ(viewModel_->pending3DSVerification()->checkout3DSUrl.rfind(
                  wallet_.baseURL() + std::string(sandbox::WalletServer::kStepUpPath), 0),
              0u);
    EXPECT_EQ(coordinator_->calls, std::vector<std::string>{"show 10"});
}

TEST_F(TRQRPDSelectPaymentWalletServerTest, OnTheScreenATokenTheWalletRefusesLeadsBackAndContinueThenPays) {
    TRQRPDNavigation::registerStoryboards();
    strategy_->checkoutRequest()->allowedCardTypes = std::set<TRQCardType>{TRQCardType(0)};
    // card-9 comes first in the list but card-1 is the preferred one. The card id checked at the
    // end therefore shows that the choice does not simply follow list order.
    TRQMerchantSDKContext::context().setPaymentCards(TRQRPDSelectPaymentVM::Cards{
        TRQRPDPaymentCardBrandInfo::initWithDictionary(
            {{"id", "card-9"}, {"maskedAccountNumber", "4111111111119999"}, {"networkDetails", {{"code", "orlanda"}}}}),
        TRQRPDPaymentCardBrandInfo::initWithDictionary({{"id", "card-1"},
                                                        {"maskedAccountNumber", "4111111111111111"},
                                                        {"isPreferred", true},
                                                        {"networkDetails", {{"code", "brevant"}}}})});
    const auto window = TRQWindow::create(platform::ui::Screen::main().bounds());
    window->makeKeyAndVisible();
    const auto screen = std::dynamic_pointer_cast<TRQRPDSelectPaymentVC>(
        platform::ui::Storyboard::named("TRQRPDSelectPayment")->instantiateViewController("TRQRPDSelectPaymentVC"));
    ASSERT_TRUE(screen);
    // The screen gets its view model before it is put into the window, so it is already there when
    // the view appears.
    ASSERT_TRUE(screen->setScreenParameter(viewModel_));
    rpdtest::showInWindow(window, {screen});
    // Lets work queued by showing the screen finish before the button is looked up and tapped.
    testsupport::drainMain();
    const auto continueButton =
        platform::ui::findView<TRQRPDButton>(window, kTRQRPDAccessibilityIDSelectPaymentContinueButton);
    ASSERT_TRUE(continueButton);

    wallet_.setOutcome(WalletOperation::checkoutWithToken,
                       WalletOutcome::failure("INVALID_SECURE_TOKEN", std::string("The token is not valid.")));
    ASSERT_TRUE(continueButton->tap());
    // The refusal arrives over the network after the tap has returned, so the test has to run the
    // main loop until the alert is up.
    ASSERT_TRUE(
        testsupport::waitOnMain([&] { return rpdtest::presentedAlert(*screen) != nullptr; }, std::chrono::seconds(15)));
    const auto alert = rpdtest::presentedAlert(*screen);
    EXPECT_EQ(alert->alertTitle(), viewModel_->alertErrorTitle());
    EXPECT_EQ(alert->message(), "The token is not valid.");
    ASSERT_TRUE(alert->tapAction(viewModel_->okAlertButtonText()));
    // Confirming the alert produces exactly one navigation call, back to the root.
    EXPECT_EQ(coordinator_->calls, std::vector<std::string>{"popToRoot"});

    // Only the wallet's scripted outcome changes. The screen, the button, the view model and its
    // secure token are the same as in the refused attempt, so this also shows that a failure
    // leaves the screen usable.
    wallet_.setOutcome(WalletOperation::checkoutWithToken, WalletOutcome::success());
    ASSERT_TRUE(continueButton->tap());
    // The screen supplies its own callbacks here and calls_ stays empty, so the strategy's
    // response is the sign that the payment ended.
    ASSERT_TRUE(testsupport::waitOnMain([&] { return !strategy_->responses.empty(); }, std::chrono::seconds(15)));
    const auto sent = wallet_.lastRequest(WalletOperation::checkoutWithToken);
    ASSERT_TRUE(sent && sent->body);
    EXPECT_EQ((*sent->body)["transactionDetails"]["cardId"], "card-1") << "the preferred accepted card";
    EXPECT_EQ(strategy_->responses.front()["transactionId"].get<std::string>().rfind("TX", 0), 0u);
    // Runs what the success queued while the window and the screen are still in scope.
    testsupport::drainMain();
}

// Both pairings end in a payment method. When the wallet authorizes, it carries a pairing id; when
// the wallet refuses, the id is absent but the card's last digits are still there to show.
TEST_F(TRQRPDSelectPaymentWalletServerTest, APairingTheWalletAuthorizesOrRefusesEndsInAPaymentMethod) {
    TRQRPDServiceContext::context().setIsAddFendrelPaymentMethod(true);
    std::vector<std::shared_ptr<TRQPaymentMethod>> methods;
    // The error is ignored and the method is stored even if null, which is why each entry is
    // checked before use.
    TRQMerchantSDKContext::context().setAddPaymentMethodHandler(
        [&](std::shared_ptr<TRQPaymentMethod> method, std::optional<platform::Error>) { methods.push_back(method); });
    const auto card = TRQRPDPaymentCardBrandInfo::initWithDictionary(
        {{"id", "card-1"}, {"maskedAccountNumber", "1111"}, {"networkDetails", {{"code", "brevant"}}}});
    viewModel_->setSelectedPaymentCard(card);
    viewModel_->performAddFendrelPaymentMethodWithLocalWalletDetails({card});
    ASSERT_TRUE(testsupport::waitOnMain([&] { return !methods.empty(); }, std::chrono::seconds(15)));
    ASSERT_TRUE(methods.front());
    // A missing id becomes an empty string, which fails the prefix check instead of throwing.
    EXPECT_EQ(methods.front()->pairingTransactionID().value_or("").rfind("PAIR", 0), 0u);
    const auto sent = wallet_.lastRequest(WalletOperation::authorizePairing);
    ASSERT_TRUE(sent && sent->body);
    EXPECT_EQ((*sent->body)["pairingIntegrationModel"]["userId"], "merchant-user");

    wallet_.setOutcome(WalletOperation::authorizePairing,
                       WalletOutcome::failure("INVALID_SECURE_TOKEN", std::string("The token is not valid.")));
    // The refused pairing gets its own view model and a newly issued secure token, so nothing from
    // the first one carries over.
    auto second = TRQRPDSelectPaymentFeatureVM::initWithSecureToken(wallet_.issueSecureToken());
    second->setFlowCoordinator(coordinator_);
    second->setSelectedPaymentCard(card);
    second->performAddFendrelPaymentMethodWithLocalWalletDetails({card});
    // The first method stays in the vector, so the second result is there once the size reaches 2.
    ASSERT_TRUE(testsupport::waitOnMain([&] { return methods.size() == 2; }, std::chrono::seconds(15)));
    ASSERT_TRUE(methods.back());
    EXPECT_FALSE(methods.back()->pairingTransactionID());
    // The expected text is four bullet characters, a space and the card's "1111".
    EXPECT_EQ(methods.back()->paymentMethodLastFourDigits(), "\u2022\u2022\u2022\u2022 1111");
}

}  // namespace
