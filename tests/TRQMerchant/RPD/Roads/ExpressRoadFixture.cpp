/*
 * Builds a process-wide SDK state around a loopback wallet, drives the SDK's screens through their
 * identifiers, and undoes the setup when the test object is destroyed. Tests open a road with
 * tapWalletButton() or addPaymentMethod(), then call the step helpers in screen order. Most of
 * those helpers first wait on the main queue for their screen and hand back the first failing step
 * as an AssertionResult, so a failed road names where it stopped. All screen look-ups go through
 * expressStack(), which reads the SDK window afresh on each call. Secrets are reported to
 * secretWatch_ before they are typed, and TearDown() runs the scan for them.
 */
#include "tests/TRQMerchant/RPD/Roads/ExpressRoadFixture.h"

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <regex>

#include "TRQMerchant/Checkout/Models/TRQAmount.h"
#include "TRQMerchant/Checkout/Models/TRQCheckoutRequest.h"
#include "TRQMerchant/Checkout/UserInterface/TRQFendrelButton.h"
#include "TRQMerchant/Checkout/UserInterface/TRQWindow.h"
#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentManager.h"
#include "TRQMerchant/RPD/UserInterface/AddCard/TRQRPDAddCardConstants.h"
#include "TRQMerchant/RPD/UserInterface/AddCard/TRQRPDAddCardVC.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDNavigation.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDCustomComponentConstants.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDInputFieldView.h"
#include "TRQMerchant/RPD/UserInterface/OneTimePasscode/TRQRPDOneTimePasscodeConstants.h"
#include "TRQMerchant/RPD/UserInterface/OneTimePasscode/TRQRPDOneTimePasscodeVC.h"
#include "TRQMerchant/RPD/UserInterface/PinOperation/TRQRPDPinOperationConstants.h"
#include "TRQMerchant/RPD/UserInterface/PinOperation/TRQRPDPinOperationVC.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInConstants.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInVC.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInVM.h"
#include "TRQMerchant/RPD/UserInterface/ThreeDS/TRQRPD3DSVerificationHandler.h"
#include "TRQMerchant/RPD/UserInterface/ThreeDS/TRQRPD3DSVerificationVC.h"
#include "TRQMerchant/RPD/UserInterface/ThreeDS/TRQRPD3DSVerificationVM.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCountry.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDExceptionManager.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"
#include "TRQMerchant/TRQMerchant.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/WebView.h"
#include "sandbox/WalletBrowser.h"
#include "tests/TRQMerchant/RPD/RPDService/LegalContentCache.h"
#include "tests/support/RunLoopHelpers.h"
#include "tests/support/ShopperSteps.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/TestPKI.h"

// POSIX leaves this declaration to the program. runTestInNewProcess() copies its entries into the
// child's environment.
extern char** environ;

namespace trqtest {

namespace shopper = testsupport::shopper;
using ::testing::AssertionFailure;
using ::testing::AssertionResult;
using ::testing::AssertionSuccess;

// These two must equal the identifiers the sign-in screen gives its text fields, since signIn()
// finds the fields by this text alone.
constexpr const char* kEmailField = "TextField_InputView_SignIn_EmailOrMobile";
constexpr const char* kPasswordField = "TextField_InputView_SignIn_Password";

// The flag is a latch: it starts true, and one call off the main thread turns it false for good,
// whatever later calls do. It is also true when no call came at all, so it says nothing about
// whether the merchant was called.
void RoadMerchantDelegate::didFinishCheckout(std::shared_ptr<TRQCheckoutResponse> response) {
    callbacksOnMain = callbacksOnMain && platform::RunLoop::isMainThread();
    RecordingMerchantDelegate::didFinishCheckout(std::move(response));
}

void RoadMerchantDelegate::didReceiveCheckoutError(const platform::Error& error) {
    callbacksOnMain = callbacksOnMain && platform::RunLoop::isMainThread();
    RecordingMerchantDelegate::didReceiveCheckoutError(error);
}

// Unlike the two callbacks above, this one does not forward to the recording base class. It counts
// the request and runs the callback before returning, so the SDK must cope with an answer that
// arrives inside its own call.
void RoadMerchantDelegate::didGetAddPaymentMethodRequest(AddPaymentMethodRequestCallback callback) {
    callbacksOnMain = callbacksOnMain && platform::RunLoop::isMainThread();
    ++addPaymentMethodRequests;
    callback({TRQCardType(0), TRQCardType(1)}, "sandbox-checkout");
}

namespace {

// The drain runs whatever giving up the window leaves on the main queue, so the caller goes on
// with that work done.
void dropSDKWindow() {
    TRQWindowManager::sharedManager().resignMerchantSDKKeyWindow();
    testsupport::drainMain();
}

}  // namespace

// The initializers read the countries, the initialization state and the legal-content client
// before the body overwrites them. The destructor needs these values, so a new process-wide
// setting that has to be restored should be saved here too, not in the body.
ExpressRoadTest::ExpressRoadTest()
    : previousCountries_(TRQMerchantSDKContext::context().rpdSupportedCountries()),
      previousState_(TRQMerchantSDKContext::context().sdkInitializationState()),
      previousLegalServices_(TRQRPDLegalContentManager::sharedManager().serviceCoordinator()) {
    // Work left on the main queue by an earlier test runs now, before the resets below, so that it
    // cannot change the new state afterwards.
    testsupport::drainMain();
    dropSDKWindow();
    platform::ui::Application::shared().resetForTesting();
    platform::ui::Keyboard::shared().resetForTesting();
    // Other suites' fixtures may have cleared the storyboard registry.
    TRQRPDNavigation::registerStoryboards();
    TRQRPDNavigation::sharedManager()->clearRequestedScreens();
    // The merchant's window is made after the application reset and shown as key, so the SDK's
    // window later opens over an existing key window.
    hostWindow_ = platform::ui::Window::create();
    hostWindow_->makeKeyAndVisible();

    setWalletHost(wallet_.hostAndPort());
    secretWatch_.receiveRemoteLogs();
    // The sign-in screen's change (pencil) image.
    std::filesystem::copy_file(testsupport::resourceBundlePath() / "ic_mode_edit.png",
                               platform::Bundle::libraryBundle()->path() / "ic_mode_edit.png",
                               std::filesystem::copy_options::overwrite_existing);

    auto& sdk = TRQMerchantSDKContext::context();
    configuration_ = std::make_shared<TRQConfiguration>();
    configuration_->setMerchantName("Sandbox Merchant");
    configuration_->setMerchantCountryCode("US");
    configuration_->setLocale(platform::Locale("en_US"));
    configuration_->setMerchantUserId(kMerchantUserId);
    configuration_->setExpressCheckoutEnabled(false);
    sdk.setConfiguration(configuration_);
    sdk.setSdkInitializationState(TRQSDKInitializationState::Initialized);
    TRQMerchantSDKContext::clearContext();
    // The country name and locale match the configuration's "US" and "en_US". The phone pattern
    // takes exactly ten digits without the country code: 5550100123 matches, while +15550100123
    // does not.
    sdk.setRpdSupportedCountries(
        {TRQRPDCountry::initWithDictionary({{"name", "US"},
                                            {"supportedLocales", {"en_US"}},
                                            {"phoneProperties", {{"countryCode", "+1"}, {"regex", "^[0-9]{10}$"}}}})});
    sdk.setCheckout(nullptr);
    sdk.setPaymentCards(std::nullopt);
    sdk.setAddPaymentMethodHandler(nullptr);

    // The defaults go in first and the PIN setting on top of them; in the other order the defaults
    // could overwrite it.
    TRQRPDFeatureFlags::sharedInstance().setupDefaultConfiguration();
    TRQRPDFeatureFlags::sharedInstance().setPinAuthenticationEnabled(true);
    // The wallet's own client answers the legal-content look-ups.
    TRQRPDLegalContentManager::sharedManager().setServiceCoordinator(nullptr);
    trqtest::emptyLegalContentCache();
    TRQRPDUtils::persistMerchantInstanceId(std::string("merchant-instance-1"));
    // The request is built when the delegate asks for it, not here, so each ask goes through
    // merchantRequest() again.
    delegate_->supply = [] { return merchantRequest(); };
}

// Settling comes first, while the wallet, the delegate and the windows still exist, so that
// answers in flight have something to land on. Only then are the screens and the button released,
// the SDK window dropped and the server stopped.
ExpressRoadTest::~ExpressRoadTest() {
    settle();
    // Recorded requests' view models hold the coordinator; the button's
    // controller holds the delegate.
    TRQRPDNavigation::sharedManager()->clearRequestedScreens();
    delegate_->callback = nullptr;
    button_.reset();
    dropSDKWindow();
    wallet_.stop();
    auto& sdk = TRQMerchantSDKContext::context();
    sdk.setCheckout(nullptr);
    sdk.setPaymentCards(std::nullopt);
    sdk.setAddPaymentMethodHandler(nullptr);
    // The countries, the state and, further down, the legal-content client get back the values
    // saved at construction. The other settings go to fixed values (null, nothing, false or the
    // defaults), not to what they held before the test.
    sdk.setRpdSupportedCountries(previousCountries_);
    sdk.setSdkInitializationState(previousState_);
    TRQMerchantSDKContext::clearContext();
    TRQRPDServiceContext::context().setIsAddFendrelPaymentMethod(false);
    TRQRPDServiceContext::context().setMerchantAllowedCards(std::nullopt);
    TRQRPDServiceContext::context().setMerchantUserId(std::nullopt);
    TRQRPDFeatureFlags::sharedInstance().setupDefaultConfiguration();
    trqtest::emptyLegalContentCache();
    TRQRPDLegalContentManager::sharedManager().setServiceCoordinator(previousLegalServices_);
    TRQRPDExceptionManager::sharedManager()->stopExceptionHandling();
    platform::ui::Keyboard::shared().resetForTesting();
    hostWindow_.reset();
    testsupport::drainMain();
}

// GoogleTest calls TearDown() before the destructor, so the scan runs while the wallet and windows
// are still up. A derived fixture that overrides this must call it, or its roads go unscanned.
void ExpressRoadTest::TearDown() { secretWatch_.expectNoSecretWritten(sandboxRoot(), trace); }

// Starts from the checkout suite's valid request and sets only what the road depends on. The
// checkout id is the same text the delegate gives for an add-payment-method request, so both ways
// in name one checkout.
std::shared_ptr<TRQCheckoutRequest> ExpressRoadTest::merchantRequest() {
    auto request = CheckoutTest::validRequest();
    request->amount->setCurrencyNumber("840");
    request->cartId = "cart-1001";
    request->checkoutId = "sandbox-checkout";
    return request;
}

// The button is kept in button_ so that it outlives this call; a second call replaces it. The main
// queue is drained between placing and tapping so that work queued by the placement is done before
// the look-up by identifier.
AssertionResult ExpressRoadTest::tapWalletButton() {
    button_ = TRQMerchant::getFendrelButton(delegate_);
    if (!button_) {
        return AssertionFailure() << "the facade gave no wallet button";
    }
    button_->addButtonToview(hostWindow_);
    testsupport::drainMain();
    return shopper::tap(kFendrelButtonAccessibilityIdentifier);
}

// The completion captures this fixture and may run after the call returns, so a test has to wait
// before reading paymentMethods_. Each run of the completion adds an entry, which makes a repeated
// completion visible as a second one. The thread is noted inside the completion, where it is still
// known.
void ExpressRoadTest::addPaymentMethod() {
    TRQMerchant::addFendrelPaymentMethod(
        delegate_, [this](std::shared_ptr<TRQPaymentMethod> method, std::optional<platform::Error> error) {
            paymentMethods_.push_back({std::move(method), std::move(error), platform::RunLoop::isMainThread()});
        });
}

// A missing SDK window and a root that is not a navigation controller both give an empty stack.
// top() then returns null and screensOf() returns 0, so callers need no window check of their own.
platform::ui::NavigationController::Stack ExpressRoadTest::expressStack() {
    const auto window = TRQWindowManager::sharedManager().merchantSDKWindow();
    const auto root =
        window ? std::dynamic_pointer_cast<platform::ui::NavigationController>(window->rootViewController()) : nullptr;
    return root ? root->viewControllers() : platform::ui::NavigationController::Stack{};
}

// The result of the wait is dropped on purpose: waitForTop() learns the outcome from the pointer
// its predicate fills in, which stays null after a timeout.
void ExpressRoadTest::waitOnMainFor(const std::function<bool()>& predicate, std::chrono::milliseconds timeout) {
    testsupport::waitOnMain(predicate, timeout);
}

// The predicate is never true, so the wait lasts the full pause, 300 ms by default, with the main
// queue running. This suits checks that nothing more happens, where there is no condition to wait
// for.
void ExpressRoadTest::settle(std::chrono::milliseconds pause) {
    testsupport::waitOnMain([] { return false; }, pause);
    testsupport::drainMain();
}

AssertionResult ExpressRoadTest::signIn(const std::string& user, const std::string& password) {
    const auto screen = waitForTop<TRQRPDSignInVC>();
    if (!screen) {
        return AssertionFailure() << "no sign-in screen on top";
    }
    if (auto step = shopper::type(kEmailField, user); !step) {
        return step;
    }
    // Noted before typing, so the scan knows the password even if a later step fails and the road
    // ends early.
    secretWatch_.typed(testsupport::SecretKind::typedSecret, "the password", password);
    if (auto step = shopper::type(kPasswordField, password); !step) {
        return step;
    }
    // Typing the password ended the email field's turn, but no field follows this one, so its
    // editing is ended explicitly before Continue.
    if (auto step = shopper::endEditing(kPasswordField); !step) {
        return step;
    }
    if (auto step = shopper::tap(kTRQRPDAccessibilityIDSignInButtonContinue); !step) {
        return step;
    }
    if (!waitForTop<TRQRPDOneTimePasscodeVC>()) {
        return AssertionFailure() << "signing in did not reach the passcode screen";
    }
    return AssertionSuccess();
}

// The wait asks only for a non-empty outbox. With an earlier code already there it passes at once
// and the newest code at that moment is used, so a test that wants a resent code must first wait
// for the outbox to grow. The helper returns after tapping Continue without waiting for the next
// screen.
AssertionResult ExpressRoadTest::typeCodeFromOutbox() {
    if (!testsupport::waitOnMain([&] { return !wallet_.outbox().empty(); }, std::chrono::seconds(15))) {
        return AssertionFailure() << "the wallet sent no passcode";
    }
    const std::string field =
        std::string(kTRQRPDAccessibilityIDTextFieldPrefix) + kTRQRPDAccessibilityIDOTPTextFieldPasscode;
    if (auto step = shopper::type(field, wallet_.outbox().back().code); !step) {
        return step;
    }
    if (auto step = shopper::endEditing(field); !step) {
        return step;
    }
    if (auto step = shopper::tap(kTRQRPDAccessibilityIDOTPButtonContinue); !step) {
        return step;
    }
    return AssertionSuccess();
}

AssertionResult ExpressRoadTest::createPin(const std::string& pin) {
    if (!waitForTop<TRQRPDPinOperationVC>()) {
        return AssertionFailure() << "no PIN screen on top";
    }
    secretWatch_.typed(testsupport::SecretKind::typedSecret, "the PIN", pin);
    static const char* const names[] = {"Zero", "One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine"};
    // The first round enters the PIN and the second repeats it, with no wait in between; "1357"
    // makes eight taps.
    for (int round = 0; round < 2; ++round) {
        for (const char digit : pin) {
            // The digit indexes the name table: '7' - '0' is 7, which gives "Button_Seven_" plus
            // the pad's suffix. The PIN may hold only the characters 0 to 9, as anything else
            // would index outside the table.
            const auto key =
                std::string("Button_") + names[digit - '0'] + "_" + kTRQRPDAccessibilityIDPinOperationPinPad;
            if (auto step = shopper::tap(key); !step) {
                return step;
            }
        }
    }
    return AssertionSuccess();
}

// The caller passes the screen because the country field is reached through its view, while the
// other fields are found by identifier. The screen should already be on top; nothing here waits
// for it.
AssertionResult ExpressRoadTest::typeNewCard(const TRQRPDAddCardVC& screen, const std::string& number,
                                             const std::string& securityCode) {
    secretWatch_.typed(testsupport::SecretKind::cardNumber, "the typed card number", number);
    secretWatch_.typed(testsupport::SecretKind::securityCode, "the security code", securityCode);
    const auto field = [](const char* name) { return std::string("TextField_InputField_AddCard_") + name; };
    for (const auto& [name, text] : std::vector<std::pair<const char*, std::string>>{
             {"FirstName", "Jane"}, {"LastName", "Doe"}, {"CardNumber", number}}) {
        if (auto step = shopper::type(field(name), text); !step) {
            return step;
        }
    }
    // The country is chosen rather than typed: focusing the field brings up its picker, and the
    // last item of the toolbar above it accepts the row shown.
    const auto country = screen.inputFieldCountry()->textField();
    if (!country->becomeFirstResponder()) {
        return AssertionFailure() << "the country field does not take the focus";
    }
    testsupport::drainMain();
    const auto toolbar = std::dynamic_pointer_cast<platform::ui::Toolbar>(country->inputAccessoryView());
    if (!toolbar || toolbar->items().empty() || !toolbar->items().back()->tap()) {
        return AssertionFailure() << "no Done above the country picker";
    }
    testsupport::drainMain();
    for (const auto& [name, text] :
         std::vector<std::pair<const char*, std::string>>{{"ExpiryDate", "1230"}, {"CVV", securityCode}}) {
        if (auto step = shopper::type(field(name), text); !step) {
            return step;
        }
    }
    // The road's country asks for no postal code.
    if (auto step = shopper::endEditing(field("CVV")); !step) {
        return step;
    }
    return shopper::tap(kTRQRPDAccessibilityIDAddCardContinue);
}

// Each link in the chain may be null and then ends the search. Having stopped loading is not
// enough, since that also holds before a load begins, so a status code is required too. A page
// that finished with another status, such as 404, gives null. The two waits can take up to 15
// seconds each.
std::shared_ptr<platform::ui::WebView> ExpressRoadTest::loadedStepUpPage() {
    const auto screen = waitForTop<TRQRPD3DSVerificationVC>();
    const auto handler = screen && screen->viewModel() ? screen->viewModel()->obj3DSVerificationHandler() : nullptr;
    const auto web = handler ? handler->webView() : nullptr;
    const bool loaded = web && testsupport::waitOnMain([&] { return !web->isLoading() && web->statusCode(); },
                                                       std::chrono::seconds(15));
    return loaded && web->statusCode() == 200 ? web : nullptr;
}

std::optional<platform::URL> ExpressRoadTest::stepUpLink(const platform::ui::WebView& web, bool pass) {
    std::smatch link;
    // The match results keep iterators into the searched string, so the page needs a named copy
    // that lives until the link has been read.
    const std::string page = web.pageContent();
    // The id must come directly before the href, in double quotes. The group captures everything
    // up to the closing quote, and a captured text that is no valid URL gives nothing, like a
    // missing link.
    const std::regex anchor(std::string("<a id=\"") + (pass ? "pass" : "fail") + "\" href=\"([^\"]+)\"");
    return std::regex_search(page, link, anchor) ? platform::URL::fromString(link[1].str()) : std::nullopt;
}

// The web view is first asked about the link and left loading, while a separate browser that
// trusts the test CA makes the real request and reads the redirect target. The view is then taken
// to that target and finishes there, with the type Other because a redirect is not a tap.
AssertionResult ExpressRoadTest::followStepUpLink(platform::ui::WebView& web, const platform::URL& link) {
    web.simulateNavigation(link, platform::ui::WebView::PageOutcome::StayLoading);
    sandbox::WalletBrowser browser(testsupport::testPKI().caPEM());
    const auto location = browser.open(link.absoluteString());
    const auto outcomeURL = location ? platform::URL::fromString(*location) : std::nullopt;
    if (!outcomeURL) {
        return AssertionFailure() << "the link did not redirect (status " << browser.lastStatus() << ")";
    }
    web.simulateNavigation(*outcomeURL, platform::ui::WebView::PageOutcome::Finish, std::nullopt,
                           platform::ui::NavigationType::Other);
    testsupport::drainMain();
    return AssertionSuccess();
}

AssertionResult ExpressRoadTest::answerStepUp(bool pass) {
    const auto web = loadedStepUpPage();
    if (!web) {
        return AssertionFailure() << "no 3-D Secure screen whose step-up page loaded";
    }
    const auto link = stepUpLink(*web, pass);
    if (!link) {
        return AssertionFailure() << "no " << (pass ? "pass" : "fail") << " link on the page: " << web->pageContent();
    }
    return followStepUpLink(*web, *link);
}

AssertionResult ExpressRoadTest::leaveStepUp() {
    const auto screen = waitForTop<TRQRPD3DSVerificationVC>();
    if (!screen) {
        return AssertionFailure() << "no 3-D Secure screen on top";
    }
    // The back button is the last of the left bar items, so adding an item after it would change
    // what this taps.
    const auto& items = screen->navigationItem()->leftBarButtonItems();
    if (items.empty() || !items.back()->tap()) {
        return AssertionFailure() << "the 3-D Secure screen has no back button to tap";
    }
    testsupport::drainMain();
    return AssertionSuccess();
}

// The child starts from a fresh program image, so SDK singletons touched in this process do not
// carry over. The call blocks until the child ends.
AssertionResult runTestInNewProcess(const std::string& test, const std::map<std::string, std::string>& variables) {
    std::vector<std::string> added;
    for (const auto& [name, value] : variables) {
        added.push_back(name + "=" + value);
    }
    std::vector<char*> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        environment.push_back(*entry);
    }
    // The environment holds pointers into these strings, so they are taken only once the vector is
    // complete; growing it afterwards could move the strings. The vector must also outlive the
    // spawn.
    for (auto& entry : added) {
        environment.push_back(entry.data());
    }
    environment.push_back(nullptr);
    std::string filter = "--gtest_filter=" + test;
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t pid = 0;
    // posix_spawn returns an error number directly, so any non-zero value means that no child was
    // started.
    if (::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, environment.data()) != 0) {
        return AssertionFailure() << "cannot start " << self;
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) {
        return AssertionFailure() << "lost the second process";
    }
    // A child killed by a signal has no exit code and counts as a failure. The message prints the
    // raw wait status, so on Linux an exit code of 1 shows as 256.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return AssertionFailure() << test << " failed in the second process (status " << status << ")";
    }
    return AssertionSuccess();
}

}  // namespace trqtest
