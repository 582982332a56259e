/*
 * Drives a returning shopper's steps against a loopback wallet server and reads back what the
 * merchant, the screens, the wallet and the device's files then show. The constructor saves shared
 * process state and sets a known start; the destructor lets the road's objects go and then
 * restores that state. In between, a test remembers a wallet, may add a PIN or a token, and taps
 * and types its way to a checkout. Waiting means running the main queue until a condition holds.
 * Typed secrets are noted with the watch first, so that the scan in TearDown knows what to look
 * for.
 */
#include "tests/TRQMerchant/RPD/Roads/RememberedWalletRoadFixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>
#include <utility>

#include "TRQMerchant/Checkout/Models/TRQCheckoutResponse.h"
#include "TRQMerchant/Checkout/UserInterface/TRQFendrelButton.h"
#include "TRQMerchant/Checkout/UserInterface/TRQWindow.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentManager.h"
#include "TRQMerchant/RPD/RPDService/OTP/TRQRPDSendOTPResponse.h"
#include "TRQMerchant/RPD/Security/TRQRPDBiometricEnrolment.h"
#include "TRQMerchant/RPD/Security/TRQRPDTokenManager.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDNavigation.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDButton.h"
#include "TRQMerchant/RPD/UserInterface/OneTimePasscode/TRQRPDOneTimePasscodeFeatureVM.h"
#include "TRQMerchant/RPD/UserInterface/PinOperation/TRQRPDPinOperationConstants.h"
#include "TRQMerchant/RPD/UserInterface/RecognizedCheckout/TRQRPDRecognizeCheckoutConstants.h"
#include "TRQMerchant/RPD/UserInterface/RecognizedCheckout/TRQRPDRecognizeCheckoutVC.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDExceptionManager.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"
#include "TRQMerchant/SupportingComponents/Persistence/TRQWalletPreferenceStore.h"
#include "TRQMerchant/TRQMerchant.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/security/Keychain.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "tests/TRQMerchant/Checkout/ExpressCheckoutFixture.h"
#include "tests/TRQMerchant/RPD/RPDService/LegalContentCache.h"
#include "tests/support/RunLoopHelpers.h"
#include "tests/support/ShopperSteps.h"

namespace trqtest {

namespace {

namespace shopper = testsupport::shopper;
namespace ui = platform::ui;

// The PIN pad's key for a digit, as a shopper finds it.
std::string pinKey(char digit) {
    // The names are indexed by `digit - '0'`, so `digit` must be '0' to '9': '4' gives index 4 and
    // an identifier that starts with "Button_Four_".
    static const char* const names[] = {"Zero", "One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine"};
    return std::string("Button_") + names[digit - '0'] + "_" + kTRQRPDAccessibilityIDPinOperationPinPad;
}

const std::string kPasswordField = std::string("TextField_") + kTRQRPDAccessibilityIDRecognizePassword;

}  // namespace

// The thread is noted before the base class records the result. The waits count `onMain` rather
// than `finished`, because an error adds an entry there too.
void RoadMerchant::didFinishCheckout(std::shared_ptr<TRQCheckoutResponse> response) {
    onMain.push_back(platform::RunLoop::isMainThread());
    RecordingMerchantDelegate::didFinishCheckout(std::move(response));
}

// An error ends a wait just as a finished checkout does, so callers tell the two apart through
// `finished` and `errors`.
void RoadMerchant::didReceiveCheckoutError(const platform::Error& error) {
    onMain.push_back(platform::RunLoop::isMainThread());
    RecordingMerchantDelegate::didReceiveCheckoutError(error);
}

// The member initializers run before the body, so the legal client and the SDK state are saved
// before the body replaces them. The first drain lets work left in the queue run out before the
// shared application and keyboard are reset.
RememberedWalletRoadTest::RememberedWalletRoadTest()
    : previousLegalServices_(TRQRPDLegalContentManager::sharedManager().serviceCoordinator()),
      previousState_(TRQMerchantSDKContext::context().sdkInitializationState()) {
    testsupport::drainMain();
    ui::Application::shared().resetForTesting();
    ui::Keyboard::shared().resetForTesting();
    TRQRPDNavigation::registerStoryboards();
    TRQRPDNavigation::sharedManager()->clearRequestedScreens();
    hostWindow_ = ui::Window::create();
    hostWindow_->makeKeyAndVisible();

    setWalletHost(wallet_->hostAndPort());
    secretWatch_.receiveRemoteLogs();
    platform::Keychain::setBackend(nullptr);
    // Tests that leave the biometrics flag alone rely on this default, since
    // `payEarlierByPassword` expects a token to be stored.
    TRQRPDFeatureFlags::sharedInstance().setupDefaultConfiguration();
    // The legal versions come from the sandbox through a real client.
    TRQRPDLegalContentManager::sharedManager().setServiceCoordinator(nullptr);
    trqtest::emptyLegalContentCache();
    auto& sdk = TRQMerchantSDKContext::context();
    sdk.setCheckoutEntryHandler(nullptr);
    sdk.setSdkInitializationState(TRQSDKInitializationState::Initialized);

    // The merchant answers the wallet button's request at once.
    merchant_->supply = [] {
        auto request = CheckoutTest::validRequest();
        request->amount->setCurrencyNumber("840");
        return request;
    };
}

// Order matters here. Queued work runs out first, then the records, button, checkout and windows
// go, and the wallet server stops after them. The drains in between run what each stage queued
// while the members still exist. The shared settings are put back after that, once the road's
// objects have been let go.
RememberedWalletRoadTest::~RememberedWalletRoadTest() {
    testsupport::drainMain();
    // Recorded view models hold the coordinator: let both go.
    TRQRPDNavigation::sharedManager()->clearRequestedScreens();
    button_.reset();
    auto& sdk = TRQMerchantSDKContext::context();
    sdk.setCheckout(nullptr);
    TRQWindowManager::sharedManager().resignMerchantSDKKeyWindow();
    testsupport::drainMain();
    hostWindow_.reset();
    wallet_->stop();
    testsupport::drainMain();
    merchant_->supply = nullptr;
    trqtest::emptyLegalContentCache();
    TRQRPDLegalContentManager::sharedManager().setServiceCoordinator(previousLegalServices_);
    sdk.setSdkInitializationState(previousState_);
    sdk.setPaymentCards(std::nullopt);
    TRQRPDFeatureFlags::sharedInstance().setupDefaultConfiguration();
    TRQRPDExceptionManager::sharedManager()->stopExceptionHandling();
    platform::Keychain::setBackend(nullptr);
    ui::Keyboard::shared().resetForTesting();
}

// googletest calls this before the destructor, so the scan runs while the wallet server and the
// road's objects still exist.
void RememberedWalletRoadTest::TearDown() { secretWatch_.expectNoSecretWritten(sandboxRoot(), trace); }

// Can be called again in one test to store the wallet's present cards, because it resets the
// remembered wallet first. Its ASSERT macros return from this helper alone; a caller that is not
// itself stopped by a fatal failure goes on.
void RememberedWalletRoadTest::rememberWallet() {
    // A new sign-in's wallet, with the server's endpoints its reply left.
    TRQRPDServiceContext::resetWallet();
    setWalletEndpoints(wallet_->walletServerEndpoints());
    const auto coordinator = std::make_shared<RecordingFlowCoordinator>();
    const auto passcode = TRQRPDOneTimePasscodeFeatureVM::initWithSignInFlowType(
        TRQRPDSignInFlowType::newSignIn, wallet_->issueSecureToken(), std::string("instance-3"), true, 6, false);
    passcode->setFlowCoordinator(coordinator);
    bool sent = false;
    passcode->performSendOTP(
        true, false, [&](const auto&) { sent = true; },
        [](const TRVServiceError& error) { ADD_FAILURE() << "send: " << error.message.value_or("-"); });
    ASSERT_TRUE(settle([&] { return sent; }));
    const auto code = wallet_->lastPasscode();
    ASSERT_TRUE(code);
    TRQRPDOneTimePasscodeVM::Message message;
    ASSERT_TRUE(passcode->isValidOTP(*code, message));
    bool verified = false;
    passcode->performVerifyOTP([&] { verified = true; },
                               [](const TRVServiceError& error) { ADD_FAILURE() << error.message.value_or("-"); });
    ASSERT_TRUE(settle([&] { return verified; }));
    coordinator->shown.clear();
    ASSERT_TRUE(TRQWalletPreferenceStore::store().getFirstWallet());
    // A later visit starts with an empty express context.
    TRQRPDServiceContext::clearContext();
    TRQMerchantSDKContext::context().setPaymentCards(std::nullopt);
}

// Where a test needs a token as well, `payEarlierByPassword` has to come first: that helper
// demands password mode, and a created PIN opens screen 6 in PIN mode.
void RememberedWalletRoadTest::createPin() {
    TRQRPDFeatureFlags::sharedInstance().setPinAuthenticationEnabled(true);
    secretWatch_.typed(testsupport::SecretKind::typedSecret, "the PIN", kRoadPin);
    const auto passcode = TRQRPDOneTimePasscodeFeatureVM::initWithSignInFlowType(
        TRQRPDSignInFlowType::newSignIn, wallet_->issueSecureToken(), std::string("instance-3"), true, 6, true);
    bool registered = false;
    passcode->performRegisterPin(
        kRoadPin, [&](const auto&) { registered = true; },
        [](const TRVServiceError& error) { ADD_FAILURE() << "register: " << error.message.value_or("-"); });
    ASSERT_TRUE(settle([&] { return registered; }));
    // Asks the server, so that the device is marked below only for a PIN the wallet holds.
    ASSERT_EQ(wallet_->registeredPin(), kRoadPin);
    // What the passcode view model does once the PIN is registered.
    TRQRPDUtils::persistIsPinCreated(true);
}

::testing::AssertionResult RememberedWalletRoadTest::payEarlierByPassword() {
    // Screen 6 has to open in password mode, so there must be no stored token and no PIN yet. The
    // count comes from `finished` while the wait counts callbacks of both kinds; they agree as
    // long as no error was reported.
    const auto heard = merchant_->finished.size();
    const auto screen = tapWalletButton();
    if (!screen) {
        return ::testing::AssertionFailure() << "no screen 6";
    }
    if (screen->localAuthType() != TRQRPDLocalAuthType::password) {
        return ::testing::AssertionFailure() << "screen 6 is not in password mode";
    }
    if (auto typed = typePassword(); !typed) {
        return typed;
    }
    if (auto tapped = tapConfirm(); !tapped) {
        return tapped;
    }
    // The second condition catches an error, which also satisfies the wait, and a duplicate
    // result, which would show in the wait's extra moment.
    if (!waitForMerchant(heard + 1) || merchant_->finished.size() != heard + 1) {
        return ::testing::AssertionFailure() << "the merchant heard of no checkout";
    }
    return tokenStored() ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "no token stored";
}

void RememberedWalletRoadTest::forgetToken() {
    bool deleted = false;
    // The completion is expected even when no token is stored, so tests call this at the start of
    // a round without checking.
    TRQRPDBiometricEnrolment::deleteLongLivedToken([&] { deleted = true; });
    ASSERT_TRUE(settle([&] { return deleted; }));
    ASSERT_FALSE(tokenStored());
}

std::shared_ptr<TRQRPDRecognizeCheckoutVC> RememberedWalletRoadTest::tapWalletButton() {
    // The button is made once and kept, so later roads in the same test tap the same one.
    if (!button_) {
        button_ = TRQMerchant::getFendrelButton(merchant_);
        if (!button_) {
            ADD_FAILURE() << "no wallet button";
            return nullptr;
        }
        button_->addButtonToview(hostWindow_);
        testsupport::drainMain();
    }
    const auto tapped = shopper::tap(kFendrelButtonAccessibilityIdentifier);
    // ASSERT macros cannot be used in a function that returns a value, so the failure is recorded
    // here and null is returned by hand.
    EXPECT_TRUE(tapped);
    if (!tapped) {
        return nullptr;
    }
    // The legal versions are fetched first; then screen 6 opens.
    settle([&] { return top<TRQRPDRecognizeCheckoutVC>() != nullptr; });
    // This check also covers a wait that timed out, as no SDK window gives no stack. More than one
    // screen would mean that the road did not start afresh.
    const auto stack = expressStack();
    if (!stack || stack->viewControllers().size() != 1) {
        ADD_FAILURE() << "screen 6 is not the root of a new express stack";
        return nullptr;
    }
    return top<TRQRPDRecognizeCheckoutVC>();
}

::testing::AssertionResult RememberedWalletRoadTest::typePassword(const std::string& password) {
    secretWatch_.typed(testsupport::SecretKind::typedSecret, "the password", password);
    return shopper::type(kPasswordField, password);
}

::testing::AssertionResult RememberedWalletRoadTest::tapConfirm() {
    return shopper::tap(kTRQRPDAccessibilityIDRecognizeConfirm);
}

::testing::AssertionResult RememberedWalletRoadTest::enterPin(const std::string& pin) {
    // Noted before the first tap, so the scan knows the PIN even if a later key fails. "2468"
    // becomes the keys Two, Four, Six and Eight; the first key that cannot be tapped ends the
    // loop.
    secretWatch_.typed(testsupport::SecretKind::typedSecret, "a PIN typed on the pad", pin);
    for (const char digit : pin) {
        if (auto tapped = shopper::tap(pinKey(digit)); !tapped) {
            return tapped;
        }
    }
    return ::testing::AssertionSuccess();
}

bool RememberedWalletRoadTest::settle(const std::function<bool()>& done) {
    // The result is taken before the drain, so work still queued when `done` came true runs as
    // well and may change what `done` looked at.
    const bool reached = testsupport::waitOnMain(done, std::chrono::seconds(10));
    testsupport::drainMain();
    return reached;
}

void RememberedWalletRoadTest::letAnswersArrive() {
    // The predicate never holds, so the queue runs for the full 300 ms.
    testsupport::waitOnMain([] { return false; }, std::chrono::milliseconds(300));
    testsupport::drainMain();
}

bool RememberedWalletRoadTest::waitForMerchant(std::size_t count) {
    const bool reached = settle([&] { return merchant_->onMain.size() >= count; });
    // A moment longer, so that a second callback would show.
    testsupport::waitOnMain([] { return false; }, std::chrono::milliseconds(200));
    return reached;
}

std::shared_ptr<ui::NavigationController> RememberedWalletRoadTest::expressStack() const {
    const auto window = TRQWindowManager::sharedManager().merchantSDKWindow();
    return window ? std::dynamic_pointer_cast<ui::NavigationController>(window->rootViewController()) : nullptr;
}

std::shared_ptr<ui::ViewController> RememberedWalletRoadTest::topScreen() const {
    const auto stack = expressStack();
    return stack ? stack->topViewController() : nullptr;
}

std::shared_ptr<TRQRPDButton> RememberedWalletRoadTest::confirmButton() {
    return shopper::find<TRQRPDButton>(kTRQRPDAccessibilityIDRecognizeConfirm);
}

std::string RememberedWalletRoadTest::alertTitle() {
    const auto alert = shopper::presentedAlert();
    // An alert without a title gives an empty string, which keeps it apart from no alert at all.
    return alert ? alert->alertTitle().value_or("") : "no alert";
}

std::string RememberedWalletRoadTest::alertMessage() {
    const auto alert = shopper::presentedAlert();
    return alert ? alert->message().value_or("") : "no alert";
}

std::string RememberedWalletRoadTest::pinScreenMessage() {
    const auto label = shopper::find<ui::Label>(kTRQRPDAccessibilityIDPinOperationError);
    return label ? label->text() : "no PIN screen";
}

std::vector<sandbox::WalletRequest> RememberedWalletRoadTest::passwordCheckouts() const {
    // Requests the wallet refused are in the list too, which lets tests count tries.
    return wallet_->requests(sandbox::WalletOperation::checkoutWithPassword);
}

std::vector<std::string> RememberedWalletRoadTest::credentialsOf(const sandbox::WalletRequest& request) {
    std::vector<std::string> members;
    // A member sent as null counts as not sent, and a request without a body gives an empty list.
    // The fixed order lets tests compare with a plain list such as {"pin", "publicKey"}.
    for (const char* key : {"longLivedToken", "pin", "password", "publicKey"}) {
        if (request.body && request.body->contains(key) && !(*request.body)[key].is_null()) {
            members.emplace_back(key);
        }
    }
    return members;
}

std::string RememberedWalletRoadTest::transactionOf(std::size_t index) const {
    if (index >= merchant_->finished.size() || !merchant_->finished[index]) {
        return "no result";
    }
    return merchant_->finished[index]->transactionId.value_or("no transaction id");
}

std::vector<std::string> RememberedWalletRoadTest::filesHolding(const std::string& secret) {
    std::vector<std::string> files;
    const auto root = platform::Sandbox::root();
    std::error_code error;
    // With the error code a failed step ends the walk, and what was found so far is returned. An
    // empty list alone therefore does not prove that the walk covered the sandbox; a search for
    // text known to be stored does.
    for (auto entry = std::filesystem::recursive_directory_iterator(root, error);
         !error && entry != std::filesystem::recursive_directory_iterator(); entry.increment(error)) {
        if (!entry->is_regular_file()) {
            continue;
        }
        std::ifstream file(entry->path(), std::ios::binary);
        // The whole file is read as raw bytes, so a secret is found across line breaks and inside
        // binary data. An encrypted or encoded copy does not match.
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (bytes.find(secret) != std::string::npos) {
            files.push_back(std::filesystem::relative(entry->path(), root).string());
        }
    }
    return files;
}

// Tells that an encrypted token is present, not that it can be decrypted or that the wallet still
// takes it.
bool RememberedWalletRoadTest::tokenStored() { return TRQRPDTokenManager().encryptedToken().has_value(); }

}  // namespace trqtest
