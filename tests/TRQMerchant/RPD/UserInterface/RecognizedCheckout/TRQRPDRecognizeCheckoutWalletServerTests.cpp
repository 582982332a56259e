// The recognized checkout against the sandbox wallet server on loopback:
// the sealed checkout with a new public key, the long-lived token the
// server encrypts to it, the device's legal check against the server's
// versions, the hand-off to the merchant, and the next checkout paid with
// the token decrypted behind the biometric prompt.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "TRQMerchant/Checkout/RPDCheckout/TRQRPDCheckout.h"
#include "TRQMerchant/Checkout/TRQCheckout.h"
#include "TRQMerchant/Checkout/UserInterface/TRQWindow.h"
#include "TRQMerchant/RPD/Model/TRQRPDPaymentCardBrandInfo.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/Model/TRQRPDWallet.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentManager.h"
#include "TRQMerchant/RPD/RPDService/OTP/TRQRPDSendOTPRequest.h"
#include "TRQMerchant/RPD/RPDService/OTP/TRQRPDSendOTPResponse.h"
#include "TRQMerchant/RPD/RPDService/TRQRPDServices.h"
#include "TRQMerchant/RPD/Security/TRQRPDTokenManager.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDNavigation.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDButton.h"
#include "TRQMerchant/RPD/UserInterface/PinOperation/TRQRPDPinOperationConstants.h"
#include "TRQMerchant/RPD/UserInterface/PinOperation/TRQRPDPinOperationVC.h"
#include "TRQMerchant/RPD/UserInterface/RecognizedCheckout/TRQRPDRecognizeCheckoutConstants.h"
#include "TRQMerchant/RPD/UserInterface/RecognizedCheckout/TRQRPDRecognizeCheckoutFeatureVM.h"
#include "TRQMerchant/RPD/UserInterface/RecognizedCheckout/TRQRPDRecognizeCheckoutVC.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "platform/foundation/Date.h"
#include "platform/security/Keychain.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "sandbox/WalletServer.h"
#include "tests/TRQMerchant/Checkout/CheckoutFixture.h"
#include "tests/TRQMerchant/RPD/RPDService/LegalContentCache.h"
#include "tests/TRQMerchant/RPD/RPDService/WalletServiceFixture.h"
#include "tests/support/KeychainFixture.h"
#include "tests/support/RunLoopHelpers.h"
#include "tests/support/ScriptedAuthentication.h"
#include "tests/support/ShopperSteps.h"
#include "tests/support/TestPKI.h"

namespace {

using nlohmann::json;
using sandbox::WalletOperation;
using sandbox::WalletServer;
using testsupport::testPKI;
using Answer = testsupport::ScriptedAuthenticationProvider::Answer;
namespace shopper = testsupport::shopper;
namespace ui = platform::ui;

// The name under which the shopper helpers find the field: the "TextField_" prefix in front of the
// screen's own accessibility ID, just as pinKey builds its names with "Button_".
const std::string kPasswordField = std::string("TextField_") + kTRQRPDAccessibilityIDRecognizePassword;
// Has to be the password of the sandbox account, because the screen tests expect a checkout with
// it to go through. The first test spells the same text out.
constexpr const char* kAccountPassword = "Secret#123";
// createPin gives this PIN to the account and enterPin types it key by key, so it may hold digits
// only.
constexpr const char* kAccountPin = "2468";

// Expected titles are looked up by key in the SDK's own strings, so a changed wording does not
// break the assertions.
std::string text(const char* key) { return TRQUtils::localizedStringForKey(key); }

// The PIN pad's key for a digit, as a shopper finds it.
std::string pinKey(char digit) {
    // The table is indexed by the digit's distance from '0': '2' gives index 2 and so
    // "Button_Two_" followed by the pad's ID. Any character outside '0' to '9' would read beyond
    // the table.
    static const char* const names[] = {"Zero", "One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine"};
    return std::string("Button_") + names[digit - '0'] + "_" + kTRQRPDAccessibilityIDPinOperationPinPad;
}

// The wallet service fixture's bundle and keys with the sandbox wallet
// server as the wallet host (and the wallet's endpoints), an express
// checkout running with a recording merchant, a fresh keychain and a
// scripted Touch ID prompt. Everything is put back afterwards.
class TRQRPDRecognizeCheckoutWalletServerTest : public trqtest::WalletServiceFixture {
protected:
    // The default initializers at the end of the class have run before this body, so the server,
    // the merchant delegate and the scripted prompt already exist here.
    TRQRPDRecognizeCheckoutWalletServerTest() {
        setWalletHost(wallet_->hostAndPort());
        setWalletEndpoints(wallet_->walletServerEndpoints());
        // Tests share one process-wide keychain setting. A token left by an earlier test would
        // make biometrics usable at once, while the first test relies on starting without one.
        platform::Keychain::setBackend(nullptr);
        trqtest::emptyLegalContentCache();
        // The defaults go in first so that the biometrics switch set after them stays. Tests that
        // want password or PIN mode turn it off again themselves.
        TRQRPDFeatureFlags::sharedInstance().setupDefaultConfiguration();
        TRQRPDFeatureFlags::sharedInstance().setBiometricsEnabled(true);
        auto& context = TRQRPDServiceContext::context();
        context.setMerchantInstanceId("instance-3");
        context.setMerchantCheckoutId("checkout-1");
        context.setPreferredLocale(platform::Locale("en_US"));
        startCheckout();
    }

    ~TRQRPDRecognizeCheckoutWalletServerTest() override {
        // Work still queued runs while the window and the server exist. The window goes next, and
        // the second drain runs whatever its closing has queued before the server stops.
        testsupport::drainMain();
        window_.reset();
        testsupport::drainMain();
        wallet_->stop();
        trqtest::emptyLegalContentCache();
        // The checkout, the feature flags and the keychain are reached through global objects that
        // outlive the fixture, so they are reset by hand for the next test.
        TRQMerchantSDKContext::context().setCheckout(nullptr);
        TRQRPDFeatureFlags::sharedInstance().setupDefaultConfiguration();
        platform::Keychain::setBackend(nullptr);
    }

    // A new express checkout of the valid request, as the current one.
    void startCheckout() {
        // Each call builds a new strategy but hands it the same delegate_, so finished checkouts
        // add up over a test: after two successful rounds delegate_->finished holds two entries.
        auto strategy = std::make_shared<TRQRPDCheckout>();
        strategy->setMerchantDelegate(delegate_);
        strategy->setCheckoutRequest(trqtest::CheckoutTest::validRequest());
        TRQMerchantSDKContext::context().setCheckout(TRQCheckout::initWithCheckoutType(strategy));
    }

    // A confirmation through the view model with the account's first card
    // chosen (as the screen chooses the preferred one); its one report.
    std::optional<std::string> confirm(TRQRPDRecognizeCheckoutVM& viewModel, std::optional<std::string> password,
                                       std::optional<std::string> publicKey, std::optional<std::string> token) {
        // The card is named by its id alone, which is enough for the request: the first test finds
        // "card-1" as the cardId the server received.
        viewModel.setSelectedPaymentCard(
            TRQRPDPaymentCardBrandInfo::initWithDictionary({{"id", wallet_->account().cards.front().id}}));
        // Stays empty until one of the two callbacks writes it, so a confirmation that is never
        // answered fails the wait and comes back as nullopt.
        std::optional<std::string> report;
        // The success text carries the legal flag: "success 0" means the checkout went through
        // with nothing to accept, "success 1" that terms have to be accepted first.
        viewModel.performCheckoutWithPassword(
            password, std::nullopt, publicKey, token, false,
            [&](bool legal) { report = legal ? "success 1" : "success 0"; },
            [&](std::optional<std::string> message, std::optional<std::string> code) {
                // A missing part is written as a dash, so a failure with the message "Declined"
                // and no code would read "failure Declined -".
                report = "failure " + message.value_or("-") + " " + code.value_or("-");
            });
        EXPECT_TRUE(testsupport::waitOnMain([&] { return report.has_value(); }, std::chrono::seconds(10)));
        // Runs what the callback left on the main queue, since callers look at the merchant's
        // record and the saved token directly after this returns.
        testsupport::drainMain();
        return report;
    }

    // The account's wallet remembered on this device with the account's
    // cards stored, as after an earlier sign-in.
    void rememberAccountWallet() {
        // storeWalletDetails is handed no wallet, so the context must have it first. Call this
        // before openScreen, and again after startCheckout when a further checkout is to start
        // from the remembered wallet.
        auto wallet = std::make_shared<TRQRPDWallet>();
        wallet->setWalletId(std::string(WalletServer::kWalletId));
        TRQRPDServiceContext::context().setWallet(wallet);
        TRQRPDUtils::storeWalletDetails();
        TRQRPDUtils::persistMerchantInstanceId("instance-3");
        std::vector<std::shared_ptr<TRQRPDPaymentCardBrandInfo>> cards;
        // The cards are read from the server's account at this moment, so changes to the account
        // must come before this call. An account without cards stores an empty list.
        for (const auto& card : wallet_->account().cards) {
            // Only the last four digits are kept, so a number ending in 1234 is stored as "1234".
            // Account numbers need at least four characters, or the start position wraps round and
            // substr throws.
            cards.push_back(TRQRPDPaymentCardBrandInfo::initWithDictionary(
                {{"id", card.id},
                 {"maskedAccountNumber", card.accountNumber.substr(card.accountNumber.size() - 4)},
                 {"expired", card.expired},
                 {"isPreferred", card.preferred},
                 {"networkDetails", {{"code", card.network}, {"name", card.network}}}}));
        }
        TRQRPDUtils::storePaymentCards(cards);
    }
    // A PIN for the account, created on this device, with the feature on.
    void createPin() {
        // PIN mode needs all three settings: the account's PIN on the server, the feature flag,
        // and the device's note that a PIN was created. The tests call this before opening the
        // screen, whose mode depends on it.
        wallet_->updateAccount([](sandbox::WalletAccount& account) { account.pin = kAccountPin; });
        TRQRPDFeatureFlags::sharedInstance().setPinAuthenticationEnabled(true);
        TRQRPDUtils::persistIsPinCreated(true);
    }

    // Screen 6 made the root of a new SDK window by the flow coordinator
    // (a finished checkout closes the earlier one).
    std::shared_ptr<TRQRPDRecognizeCheckoutVC> openScreen() {
        // The storyboards are registered and the window handed to the coordinator before it is
        // asked for a screen.
        TRQRPDNavigation::registerStoryboards();
        window_ = TRQWindow::create(ui::Screen::main().bounds());
        window_->makeKeyAndVisible();
        TRQRPDNavigation::sharedManager()->setUpWindow(window_);
        TRQRPDNavigation::sharedManager()->showScreen(6, {});
        // The screen is looked up only after the main queue has run. The cast gives null if
        // something other than screen 6 is on top, which is why callers check the result before
        // using it.
        testsupport::drainMain();
        return std::dynamic_pointer_cast<TRQRPDRecognizeCheckoutVC>(top());
    }
    // Null when there is no window or its root is not a navigation controller. The PIN tests use
    // the type of this controller to tell which screen is open.
    std::shared_ptr<ui::ViewController> top() const {
        const auto root =
            window_ ? std::dynamic_pointer_cast<ui::NavigationController>(window_->rootViewController()) : nullptr;
        return root ? root->topViewController() : nullptr;
    }
    // Looked up afresh on each call, so the answer follows the screen now shown and not one opened
    // earlier in the test.
    std::shared_ptr<TRQRPDButton> confirmButton() const {
        return shopper::find<TRQRPDButton>(kTRQRPDAccessibilityIDRecognizeConfirm);
    }
    // Runs the main queue until `done` or ten seconds have passed.
    static bool settle(const std::function<bool()>& done) {
        // The result is fixed before the last drain, so false means the condition was not met in
        // time. The drain then lets follow-up work finish, which the "exactly one" and "nothing
        // more" checks after it depend on.
        const bool reached = testsupport::waitOnMain(done, std::chrono::seconds(10));
        testsupport::drainMain();
        return reached;
    }
    // The title of the alert shown now; "no alert" without one.
    static std::string alertTitle() {
        // An alert that has no title gives an empty string, which keeps it apart from "no alert".
        const auto alert = shopper::presentedAlert();
        return alert ? alert->alertTitle().value_or("") : "no alert";
    }
    // A checkout by password on a new screen 6 (which, without a token,
    // opens in password mode and enrols biometrics when it can).
    ::testing::AssertionResult payByPasswordOnScreen() {
        // Counted before the tap, so the helper also works after earlier checkouts: with one
        // already finished it waits for the second.
        const auto finished = delegate_->finished.size();
        const auto screen = openScreen();
        // With a usable token the screen would open in biometric mode, where there is no password
        // to type, so this helper is meant for a device that has not enrolled yet.
        if (!screen || screen->localAuthType() != TRQRPDLocalAuthType::password) {
            return ::testing::AssertionFailure() << "no screen in password mode";
        }
        // A failed step is returned as it is, so the calling test prints the helper's own reason.
        if (auto typed = shopper::type(kPasswordField, kAccountPassword); !typed) {
            return typed;
        }
        if (auto tapped = shopper::tap(kTRQRPDAccessibilityIDRecognizeConfirm); !tapped) {
            return tapped;
        }
        if (!settle([&] { return delegate_->finished.size() == finished + 1; })) {
            return ::testing::AssertionFailure() << "the merchant heard of no checkout";
        }
        // The merchant's report alone does not prove the enrolment. The biometric tests build on
        // this saved token, so its absence is reported here and not later as a wrong screen mode.
        return TRQRPDTokenManager().encryptedToken() ? ::testing::AssertionSuccess()
                                                     : ::testing::AssertionFailure() << "no token saved";
    }
    ::testing::AssertionResult enterPin(const std::string& pin) {
        // Stops at the first key that cannot be tapped. Nothing is tapped after the last digit:
        // the PIN test expects the complete entry alone to send the checkout.
        for (char digit : pin) {
            if (auto tapped = shopper::tap(pinKey(digit)); !tapped) {
                return tapped;
            }
        }
        return ::testing::AssertionSuccess();
    }

    // Keeps the current SDK window alive. openScreen replaces it, and the destructor releases it
    // while the server is still running.
    std::shared_ptr<TRQWindow> window_;
    // Built with the test certificates and the wallet's encryption keys. The constructor body
    // takes the host and the endpoints from it, so it has to exist by then.
    std::unique_ptr<WalletServer> wallet_ =
        std::make_unique<WalletServer>(testPKI().serverCredentials(), testPKI().walletEncryption());
    // Shared with each strategy that startCheckout makes, which is how one test can count the
    // results of several checkouts.
    std::shared_ptr<trqtest::RecordingMerchantDelegate> delegate_ =
        std::make_shared<trqtest::RecordingMerchantDelegate>();
    std::shared_ptr<testsupport::ScriptedAuthenticationProvider> authentication_ =
        std::make_shared<testsupport::ScriptedAuthenticationProvider>();
    // Declared after authentication_ because it is initialized from it. Members are destroyed in
    // reverse order, so the installation is undone before the fixture lets go of the provider.
    testsupport::ScopedAuthenticationProvider installedAuthentication_{authentication_};
};

// Works on the view model without a screen. The first half enrols: a public key goes out with the
// password and the token that comes back is kept encrypted. The second half starts a new checkout
// and a new view model, which find that token in the keychain and pay with it.
TEST_F(TRQRPDRecognizeCheckoutWalletServerTest, APasswordCheckoutEnrolsAndTheNextOnePaysWithTheDecryptedToken) {
    const auto enrolling = TRQRPDRecognizeCheckoutFeatureVM::init();
    EXPECT_FALSE(enrolling->canUseBiometric()) << "no token yet";
    std::optional<std::string> publicKey;
    // The key is checked on the next line with no wait, so the enrolment has to call back before
    // it returns.
    enrolling->performBiometricsEnrollment([&](std::optional<std::string> key) { publicKey = key; });
    ASSERT_TRUE(publicKey);

    EXPECT_EQ(confirm(*enrolling, "Secret#123", publicKey, std::nullopt), "success 0");
    const auto sent = wallet_->lastRequest(WalletOperation::checkoutWithPassword);
    // The lines below dereference both the request and its body, so the test must stop here if
    // either is missing.
    ASSERT_TRUE(sent && sent->body);
    EXPECT_EQ((*sent->body)["password"], "Secret#123");
    EXPECT_EQ((*sent->body)["publicKey"], *publicKey);
    EXPECT_EQ((*sent->body)["transactionDetails"]["cardId"], "card-1");
    // An enrolling checkout carries a password and a public key. The token is the server's answer
    // to it, so none may be sent yet.
    EXPECT_FALSE(sent->body->contains("longLivedToken"));
    // body holds the fields as the server reads them, rawBody what came over the wire. The
    // password must appear in the first and not in the second.
    EXPECT_EQ(sent->rawBody.find("Secret#123"), std::string::npos) << "sealed";
    ASSERT_EQ(delegate_->finished.size(), 1u) << "the server's versions need no acceptance";
    EXPECT_TRUE(TRQRPDTokenManager().encryptedToken());

    // The next confirmation: biometrics, the token decrypted behind the
    // prompt, and the server takes it.
    startCheckout();
    // startCheckout replaces only the checkout and leaves the keychain alone, so a new view model
    // can now offer biometrics.
    const auto returning = TRQRPDRecognizeCheckoutFeatureVM::init();
    ASSERT_TRUE(returning->canUseBiometric());
    EXPECT_EQ(returning->imageAssetName(), "touchid");
    // The prompt's answer must be queued before the authentication starts, because nobody is there
    // to tap.
    authentication_->script({Answer::approve});
    // Waiting gives an optional around an optional: the outer one says that the callback came, the
    // inner one that it brought a token. Hence the double check and the double dereference below.
    testsupport::Awaited<std::optional<std::string>> decrypted;
    returning->performBiometricsAuthentication([&](bool, std::optional<std::string> token) { decrypted.set(token); });
    const auto token = decrypted.wait();
    ASSERT_TRUE(token && *token);
    // A password is passed along on purpose. When a token is given the token must win, and the
    // request checked below must hold no password at all.
    EXPECT_EQ(confirm(*returning, "typed but not sent", std::nullopt, *token), "success 0");
    const auto paid = wallet_->lastRequest(WalletOperation::checkoutWithPassword);
    ASSERT_TRUE(paid && paid->body);
    EXPECT_EQ((*paid->body)["longLivedToken"], **token);
    EXPECT_FALSE(paid->body->contains("password"));
    EXPECT_EQ(delegate_->finished.size(), 2u);

    // The remote log heard of both checkouts, of no credential or key.
    const auto events = trace.events();
    // Without this check an empty log would let the loop below pass without having looked at
    // anything.
    EXPECT_FALSE(events.empty());
    for (const auto& event : events) {
        // The whole event is turned into one string, so a secret is found at any depth of the JSON
        // and under any key.
        const std::string text = event.information.dump();
        for (const std::string& secret : {std::string("Secret#123"), *publicKey, **token}) {
            EXPECT_EQ(text.find(secret), std::string::npos) << text;
        }
    }
}

TEST_F(TRQRPDRecognizeCheckoutWalletServerTest, ATokenTheServerNoLongerTakesIsDeletedSoTheNextCheckoutEnrols) {
    const auto now = platform::Date::now();
    testsupport::Awaited<bool> saved;
    // Both dates lie ahead of now, by 10 × 86400 = 864000 seconds and by 30 × 86400 = 2592000
    // seconds, in step with the "10" and "30" given as text. The token is therefore still within
    // its dates when the server refuses it.
    TRQRPDTokenManager("ZW5jcnlwdGVk", "10", "30", now.addingTimeInterval(10 * 86400.0),
                       now.addingTimeInterval(30 * 86400.0))
        .save([&](std::optional<platform::Error> error) { saved.set(!error); });
    ASSERT_EQ(saved.wait(), true);

    const auto viewModel = TRQRPDRecognizeCheckoutFeatureVM::init();
    // Pays with a token the server never gave out, and without a password or key, so the refusal
    // can only concern the token.
    const auto report = confirm(*viewModel, std::nullopt, std::nullopt, "LLT-never-issued");
    ASSERT_TRUE(report);
    // rfind with position 0 matches only at the start, so this tests the prefix and leaves the
    // server's message and code open.
    EXPECT_EQ(report->rfind("failure ", 0), 0u) << *report;
    EXPECT_TRUE(viewModel->longLivedTokenAlreadExpired());
    EXPECT_FALSE(TRQRPDTokenManager().encryptedToken()) << "deleted before the failure was reported";
    // A fresh view model finds no token in the keychain and reports that as expired.
    EXPECT_TRUE(TRQRPDRecognizeCheckoutFeatureVM::init()->isTokenExpired());
    EXPECT_TRUE(delegate_->finished.empty());
}

// A sign-in with PIN whose reply names passcode addresses that are not
// https: the passcode screen gets its values, and its send goes nowhere.
TEST_F(TRQRPDRecognizeCheckoutWalletServerTest, PasscodeAddressesThatAreNotHttpsAreNeverCalled) {
    wallet_->setRegisteredPin("2468");
    auto endpoints = wallet_->walletServerEndpoints();
    // url is a reference into endpoints, so assigning to it changes the reply that is sent below.
    for (auto& [key, url] : endpoints.items()) {
        auto text = url.get<std::string>();
        url = "http" + text.substr(text.find(':'));
    }
    // The sign-in itself succeeds and asks for no acceptance, so the altered addresses are the
    // only unusual thing in the reply.
    wallet_->setOutcome(WalletOperation::signInWithPin,
                        sandbox::WalletOutcome::success({{"walletServerEndpoints", endpoints},
                                                         {"agreementVersionData", {{"isVersionCheckPerformed", true}}},
                                                         {"legalDoc", nullptr}}));
    const auto viewModel = TRQRPDRecognizeCheckoutFeatureVM::init();
    std::optional<bool> legal;
    // The launch comes first because it brings the completion. The PIN handed in on the next line
    // then starts the sign-in that calls it.
    viewModel->launchPinAuthenticationWithCheckout(false, [&](bool required) { legal = required; });
    viewModel->handlePinOperationAction("2468", TRQRPDPinOperationAction::pinEntered);
    ASSERT_TRUE(testsupport::waitOnMain([&] { return legal.has_value(); }, std::chrono::seconds(10)));
    EXPECT_EQ(legal, false);
    ASSERT_TRUE(viewModel->oneTimePasscodeHandOver());
    const auto secureToken = viewModel->oneTimePasscodeHandOver()->secureToken;
    ASSERT_TRUE(secureToken);

    // Sends with the token from the sign-in's hand-over, as the passcode screen would, so a
    // missing token cannot be the cause of the failure.
    auto send = std::make_shared<TRQRPDSendOTPRequest>();
    send->secureToken = secureToken;
    send->channel = "EMAIL";
    TRQRPDServices().sendOTP(send, success<TRQRPDSendOTPResponse>(), failure());
    ASSERT_TRUE(testsupport::waitOnMain([&] { return outcome().callbacks > 0; }, std::chrono::seconds(10)));
    EXPECT_TRUE(outcome().error) << "failed here";
    // The error alone could also have come from the server. The empty request list shows that the
    // call was stopped on the device.
    EXPECT_TRUE(wallet_->requests(WalletOperation::sendOTP).empty()) << "nothing sent";
}

// --- The screen, as the shopper uses it

TEST_F(TRQRPDRecognizeCheckoutWalletServerTest, TheShopperPaysByPasswordAndASecondTapSendsNoSecondCheckout) {
    // With biometrics off and no PIN created, the password is the only way left to pay, and the
    // checkout does not enrol.
    TRQRPDFeatureFlags::sharedInstance().setBiometricsEnabled(false);
    rememberAccountWallet();
    const auto screen = openScreen();
    ASSERT_TRUE(screen) << "the coordinator makes screen 6 the root";
    EXPECT_EQ(screen->localAuthType(), TRQRPDLocalAuthType::password) << "neither biometrics nor PIN";
    ASSERT_TRUE(confirmButton());
    EXPECT_FALSE(confirmButton()->isEnabled()) << "no password yet";
    EXPECT_TRUE(screen->authenticationButton()->isHidden()) << "nothing else to offer";

    ASSERT_TRUE(shopper::type(kPasswordField, kAccountPassword));
    EXPECT_TRUE(confirmButton()->isEnabled());
    ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDRecognizeConfirm));
    // A second tap while the checkout runs must not charge twice.
    ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDRecognizeConfirm));
    // The drain inside settle gives a second checkout the chance to show up before the counts are
    // checked.
    ASSERT_TRUE(settle([&] { return !delegate_->finished.empty(); }));
    EXPECT_EQ(delegate_->finished.size(), 1u);
    // Takes the whole list and not just the last request, since a duplicate could not be told from
    // the first one otherwise.
    const auto sent = wallet_->requests(WalletOperation::checkoutWithPassword);
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_TRUE(sent[0].body);
    EXPECT_EQ((*sent[0].body)["password"], kAccountPassword);
    EXPECT_EQ((*sent[0].body)["transactionDetails"]["cardId"], "card-1") << "the preferred card is chosen";
    EXPECT_EQ(alertTitle(), "no alert");
    for (const auto& event : trace.events()) {
        EXPECT_EQ(event.information.dump().find(kAccountPassword), std::string::npos) << "no credential in a log";
    }
}

TEST_F(TRQRPDRecognizeCheckoutWalletServerTest, WithoutACardConfirmStaysOffAndTheNoCardAlertLeadsToAddingOne) {
    TRQRPDFeatureFlags::sharedInstance().setBiometricsEnabled(false);
    // Must come before rememberAccountWallet, which copies the account's cards to the device.
    wallet_->updateAccount([](sandbox::WalletAccount& account) { account.cards.clear(); });
    rememberAccountWallet();
    const auto screen = openScreen();
    ASSERT_TRUE(screen);
    EXPECT_FALSE(confirmButton()->isEnabled());
    EXPECT_FALSE(shopper::tap(kPasswordField)) << "the password field takes no touches without a card";
    EXPECT_EQ(alertTitle(), text("trq_rpd_no_card_alert_title"));

    // Offered once: the next appearance shows none.
    ASSERT_TRUE(shopper::tapAlertAction(text("trq_rpd_btn_cancel")));
    // Called by hand to play the shopper's return to the same screen. A new screen would not show
    // that this one remembers having offered the alert.
    screen->viewWillAppear(false);
    testsupport::drainMain();
    EXPECT_EQ(alertTitle(), "no alert");
    EXPECT_FALSE(confirmButton()->isEnabled());
}

// The first checkout enrols, and the second is refused with the code for an expired token. The
// screen must then drop the token, show the wallet's message and go on in PIN mode, with no second
// checkout reported to the merchant.
TEST_F(TRQRPDRecognizeCheckoutWalletServerTest, ATokenTheWalletNoLongerTakesSwitchesToPinAndIsDeleted) {
    rememberAccountWallet();
    ASSERT_TRUE(payByPasswordOnScreen());
    // Set only after the first checkout, because password and token payments use the same
    // operation and the enrolment would be refused too.
    wallet_->setOutcome(WalletOperation::checkoutWithPassword,
                        sandbox::WalletOutcome::failure("LONG_LIVE_TOKEN_ALREADY_EXPIRED", "Sign in again."));
    startCheckout();
    rememberAccountWallet();
    createPin();
    const auto screen = openScreen();
    ASSERT_TRUE(screen);
    // Biometrics goes before PIN when both are available, so the later change to PIN mode is
    // really caused by the refusal.
    ASSERT_EQ(screen->localAuthType(), TRQRPDLocalAuthType::biometric);
    authentication_->script({Answer::approve});
    ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDRecognizeConfirm));
    ASSERT_TRUE(settle([&] { return shopper::presentedAlert() != nullptr; }));
    EXPECT_EQ(alertTitle(), text("trq_rpd_alert_error_title"));
    EXPECT_EQ(shopper::presentedAlert()->message(), "Sign in again.");
    EXPECT_EQ(screen->localAuthType(), TRQRPDLocalAuthType::pin);
    EXPECT_FALSE(TRQRPDTokenManager().encryptedToken()) << "the next checkout enrols again";
    EXPECT_EQ(delegate_->finished.size(), 1u);
}

// A failed password checkout by the wallet's reason code: what the shopper
// sees, and that the password is cleared.
TEST_F(TRQRPDRecognizeCheckoutWalletServerTest, APasswordCheckoutFailureShowsTheAlertOfItsReasonCode) {
    TRQRPDFeatureFlags::sharedInstance().setBiometricsEnabled(false);
    rememberAccountWallet();
    struct Case {
        const char* code;
        std::string title;
    };
    // The two card codes have titles of their own, while wrong credentials get the general error
    // title. The message is in each case the wallet's own text.
    const std::vector<Case> cases = {
        {"CARD_EXPIRED", text("trq_rpd_checkout_card_expired_error")},
        {"CARD_DELETED", text("trq_rpd_checkout_card_deleted_error")},
        {"INVALID_CREDENTIALS", text("trq_rpd_alert_error_title")},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.code);
        wallet_->setOutcome(WalletOperation::checkoutWithPassword,
                            sandbox::WalletOutcome::failure(test.code, "refused: " + std::string(test.code)));
        const auto screen = openScreen();
        ASSERT_TRUE(screen);
        ASSERT_TRUE(shopper::type(kPasswordField, kAccountPassword));
        ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDRecognizeConfirm));
        ASSERT_TRUE(settle([&] { return shopper::presentedAlert() != nullptr; }));
        EXPECT_EQ(alertTitle(), test.title);
        EXPECT_EQ(shopper::presentedAlert()->message(), "refused: " + std::string(test.code));
        EXPECT_EQ(shopper::find<ui::TextField>(kPasswordField)->text(), "") << "the password is cleared";
        EXPECT_FALSE(confirmButton()->isEnabled());
        // An alert left open would satisfy the next round's wait at once and show the earlier
        // code's title.
        ASSERT_TRUE(shopper::tapAlertAction(text("trq_rpd_btn_alert_ok")));
    }
    EXPECT_TRUE(delegate_->finished.empty());
}

TEST_F(TRQRPDRecognizeCheckoutWalletServerTest, TheShopperPaysByPinOnThePinScreen) {
    TRQRPDFeatureFlags::sharedInstance().setBiometricsEnabled(false);
    rememberAccountWallet();
    createPin();
    const auto screen = openScreen();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->localAuthType(), TRQRPDLocalAuthType::pin);
    EXPECT_TRUE(screen->selectorFooterView()->isHidden()) << "no password in PIN mode";
    ASSERT_TRUE(confirmButton()->isEnabled()) << "the preferred card is accepted";
    ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDRecognizeConfirm));
    ASSERT_TRUE(std::dynamic_pointer_cast<TRQRPDPinOperationVC>(top())) << "the PIN screen opens";

    // A wrong PIN is told on the PIN screen, not in an alert.
    ASSERT_TRUE(enterPin("1357"));
    // The label may exist before it has any text, so the wait is for the text and not just for the
    // label.
    ASSERT_TRUE(settle([&] {
        const auto error = shopper::find<ui::Label>(kTRQRPDAccessibilityIDPinOperationError);
        return error && !error->text().empty();
    })) << "the wallet's message on the PIN screen";
    EXPECT_EQ(shopper::find<ui::Label>(kTRQRPDAccessibilityIDPinOperationError)->text(), "The PIN is not correct.");
    // The wrong PIN did reach the wallet, so the message comes from its answer and not from a
    // check on the device.
    EXPECT_EQ(wallet_->requests(WalletOperation::checkoutWithPassword).size(), 1u);
    EXPECT_EQ(alertTitle(), "no alert");
    ASSERT_TRUE(std::dynamic_pointer_cast<TRQRPDPinOperationVC>(top()));

    // Typed without clearing anything first. The request checked below must hold exactly these
    // four digits, so the pad has to start over after a refusal.
    ASSERT_TRUE(enterPin(kAccountPin));
    ASSERT_TRUE(settle([&] { return !delegate_->finished.empty(); }));
    const auto sent = wallet_->requests(WalletOperation::checkoutWithPassword);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ((*sent[1].body)["pin"], kAccountPin);
    EXPECT_FALSE(sent[1].body->contains("password"));
}

// Three checkouts in a row on one device: the password enrols, the approved prompt pays with the
// token, and the cancelled prompt leads to the PIN screen. The counts therefore run on from step
// to step.
TEST_F(TRQRPDRecognizeCheckoutWalletServerTest, BiometricsPaysWithTheTokenAndACancelledPromptFallsToPin) {
    rememberAccountWallet();
    // The first checkout by password enrols biometrics.
    ASSERT_TRUE(payByPasswordOnScreen());

    // The next express checkout starts from the remembered wallet again.
    startCheckout();
    // The token saved by the first checkout is still in the keychain, which is why this screen
    // opens in biometric mode.
    rememberAccountWallet();
    auto screen = openScreen();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->localAuthType(), TRQRPDLocalAuthType::biometric);
    EXPECT_TRUE(screen->selectorFooterView()->isHidden());
    EXPECT_EQ(confirmButton()->title(ui::ControlState::Normal),
              text("trq_rpd_recognize_flow_btn_confirm_with_touchid_text"));
    authentication_->script({Answer::approve});
    EXPECT_TRUE(confirmButton()->isEnabled());
    ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDRecognizeConfirm));
    ASSERT_TRUE(settle([&] { return delegate_->finished.size() == 2; }));
    const auto paid = wallet_->requests(WalletOperation::checkoutWithPassword);
    ASSERT_EQ(paid.size(), 2u);
    EXPECT_TRUE(paid[1].body->contains("longLivedToken"));
    EXPECT_FALSE(paid[1].body->contains("password"));

    // The shopper cancels the prompt: the PIN screen opens to pay.
    startCheckout();
    rememberAccountWallet();
    // Cancelling needs a PIN to fall back to, so it is created only now, before the last screen
    // opens.
    createPin();
    screen = openScreen();
    ASSERT_TRUE(screen);
    authentication_->script({Answer::cancel});
    ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDRecognizeConfirm));
    ASSERT_TRUE(settle([&] { return std::dynamic_pointer_cast<TRQRPDPinOperationVC>(top()) != nullptr; }));
    EXPECT_EQ(screen->localAuthType(), TRQRPDLocalAuthType::pin);
    // Still the two requests of the earlier checkouts: a cancelled prompt must send nothing until
    // the PIN has been entered.
    EXPECT_EQ(wallet_->requests(WalletOperation::checkoutWithPassword).size(), 2u) << "nothing sent";
}

// Terms the shopper must accept again: the legal prompt, the acceptance,
// then the checkout with the secure token, whose failure is shown by its
// reason code.
TEST_F(TRQRPDRecognizeCheckoutWalletServerTest, TheLegalPromptLeadsToTheTokenCheckoutWhoseFailuresShowByCode) {
    TRQRPDFeatureFlags::sharedInstance().setBiometricsEnabled(false);
    rememberAccountWallet();
    struct Case {
        const char* code;
        std::string title;
    };
    const std::vector<Case> cases = {
        {"CARD_EXPIRED", text("trq_rpd_checkout_card_expired_error")},
        {"SECURE_TOKEN_USAGE_EXCEED", text("trq_rpd_alert_error_title")},
        {"INVALID_SECURE_TOKEN", text("trq_rpd_alert_error_title")},
        {"SOMETHING_ELSE", text("trq_rpd_alert_error_title")},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.code);
        // Accepting takes the current terms: each round starts behind again.
        wallet_->updateAccount([](sandbox::WalletAccount& account) { account.acceptedTermsOfUse = "1.0"; });
        // Only the token checkout is made to fail. The password checkout before it keeps its
        // normal answer, which asks for the acceptance because the account is behind on the terms.
        wallet_->setOutcome(WalletOperation::checkoutWithToken,
                            sandbox::WalletOutcome::failure(test.code, "token: " + std::string(test.code)));
        const auto screen = openScreen();
        ASSERT_TRUE(screen);
        ASSERT_TRUE(shopper::type(kPasswordField, kAccountPassword));
        ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDRecognizeConfirm));
        ASSERT_TRUE(settle([&] { return shopper::presentedAlert() != nullptr; }));
        EXPECT_EQ(alertTitle(), text("trq_rpd_new_terms_conditions_title"));
        ASSERT_TRUE(shopper::tapAlertAction(text("trq_rpd_accept_btnTitle")));
        // Accepting closes the legal prompt, so this waits for a second alert, the one with the
        // token checkout's failure. The title check below tells the two apart.
        ASSERT_TRUE(settle([&] { return shopper::presentedAlert() != nullptr; }));
        EXPECT_EQ(wallet_->requests(WalletOperation::updateTnC).empty(), false);
        EXPECT_EQ(alertTitle(), test.title);
        EXPECT_EQ(shopper::presentedAlert()->message(), "token: " + std::string(test.code));
        ASSERT_TRUE(shopper::tapAlertAction(text("trq_rpd_btn_alert_ok")));
        testsupport::drainMain();
    }
    // The password step was accepted in each round, yet the merchant may hear of nothing as long
    // as the token checkout has not succeeded.
    EXPECT_TRUE(delegate_->finished.empty());
}

}  // namespace
