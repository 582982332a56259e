/*
 * Tests the coordinator that turns a screen number and an optional parameter into a scene in the
 * SDK window, a page in the system browser or a hand-over to the web checkout. On the main thread
 * numbers 5, 6, 7 and 8 act within the call, while others, such as 3, wait for the main queue, as
 * do the pops, so tests drain that queue before they look. Scenes change the navigation stack of
 * the window given to setUpWindow, which must come first. Only a web fallback that finds no
 * checkout or strategy to take over ends up in requestedScreens. The shared contexts, flags,
 * storyboard registry and logger outlive a test and are put back by the fixtures and helpers.
 */
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDNavigation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <thread>

#include "TRQMerchant/Checkout/Models/TRQCheckoutRequest.h"
#include "TRQMerchant/Checkout/TRQCheckout.h"
#include "TRQMerchant/Checkout/UserInterface/TRQWindow.h"
#include "TRQMerchant/Checkout/WebCheckout/TRQWebCheckout.h"
#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/UserInterface/AddCard/TRQRPDAddCardVC.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDAbstractVC.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDTopBarVM.h"
#include "TRQMerchant/RPD/UserInterface/LegalContent/TRQRPDLegalContentVC.h"
#include "TRQMerchant/RPD/UserInterface/RecognizedCheckout/TRQRPDRecognizeCheckoutFeatureVM.h"
#include "TRQMerchant/RPD/UserInterface/RecognizedCheckout/TRQRPDRecognizeCheckoutVC.h"
#include "TRQMerchant/RPD/UserInterface/Registration/TRQRPDRegistrationConstants.h"
#include "TRQMerchant/RPD/UserInterface/ScanCard/TRQRPDScanCardVC.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInConstants.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInFeatureVM.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInVC.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtilitiesConstants.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRVCore/Logger/KLGLoggerImpl/Logger.h"
#include "platform/foundation/URLComponents.h"
#include "platform/image/FontRegistry.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SafariViewController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewQuery.h"
#include "tests/TRQMerchant/Checkout/CheckoutFixture.h"
#include "tests/TRQMerchant/Checkout/ExpressCheckoutFixture.h"
#include "tests/TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDScreenTestSupport.h"
#include "tests/TRVCore/Logger/RecordingChannel.h"
#include "tests/support/RunLoopHelpers.h"

namespace {

using trqtest::RecordingMerchantDelegate;

// The express strategy as far as the hand-over sees it: a request and a
// merchant delegate.
class HeldStrategy : public TRQCheckoutDelegate {
public:
    void handleCheckoutRequest() override { ++starts; }
    void handleCheckoutResponse(nlohmann::json) override {}
    // Stays 0 in the hand-over tests: the strategy being replaced gives up its request and
    // delegate but must not be started.
    int starts = 0;
};

// A coordinator of its own over the express scenes (which other suites'
// fixtures may have cleared from the registry).
std::shared_ptr<TRQRPDNavigation> newNavigation() {
    TRQRPDNavigation::registerStoryboards();
    return std::make_shared<TRQRPDNavigation>();
}

std::map<std::string, std::string> queryOf(const platform::URL& url) {
    std::map<std::string, std::string> items;
    for (const auto& item : platform::URLComponents(url).queryItems().value_or(std::vector<platform::URLQueryItem>{})) {
        items[item.name] = item.value.value_or("<none>");
    }
    return items;
}

TEST(TRQRPDNavigation, TheSharedManagerIsOneObjectForEveryThread) {
    std::shared_ptr<TRQRPDNavigation> seen[4];
    std::thread threads[4];
    for (int i = 0; i < 4; ++i) {
        // Each thread writes only its own slot, and i is captured by value because the loop goes
        // on changing it. The slots are read after the joins.
        threads[i] = std::thread([&seen, i] { seen[i] = TRQRPDNavigation::sharedManager(); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    ASSERT_TRUE(seen[0]);
    for (const auto& each : seen) {
        EXPECT_EQ(each, seen[0]);
    }
}

TEST(TRQRPDNavigation, NumbersOutsideTheScreensDoNothing) {
    const auto navigation = newNavigation();
    // Valid numbers run from 0 to 12, so -1 and 13 are the nearest values outside. The other two
    // are far away, where a narrowing conversion or an unchecked table index would show.
    for (const std::int64_t screen :
         {std::int64_t{-1}, std::int64_t{13}, std::numeric_limits<std::int64_t>::min(), std::int64_t{1000}}) {
        navigation->showScreen(screen, std::make_shared<std::string>("https://example.com"));
    }
    testsupport::drainMain();
    EXPECT_TRUE(navigation->requestedScreens().empty());
}

TEST(TRQRPDNavigation, AsynchronousScreensAreRecordedOnlyWhenTheMainQueueRuns) {
    const auto navigation = newNavigation();
    const auto viewModel = TRQRPDSignInFeatureVM::init();
    // Called from a worker thread, so even 5, which acts at once on the main thread, has to wait
    // for the main queue.
    std::thread caller([&] {
        for (std::int64_t screen : {1, 2, 3, 4, 5, 9, 10, 11, 12}) {
            navigation->showScreen(screen, viewModel);
        }
    });
    caller.join();
    EXPECT_TRUE(navigation->requestedScreens().empty()) << "nothing before the main queue runs";

    testsupport::drainMain();
    const auto recorded = navigation->requestedScreens();
    // Nine numbers were asked for and one is recorded. The other eight stand for built screens,
    // which leave no record even when there is no window to show them in.
    ASSERT_EQ(recorded.size(), 1u) << "the fallback without a checkout only";
    EXPECT_EQ(recorded[0].screen, 5);
    // The parameter is kept in its original std::any, so the cast must name the exact pointer type
    // that was passed in.
    EXPECT_EQ(std::any_cast<std::shared_ptr<TRQRPDSignInFeatureVM>>(recorded[0].params), viewModel)
        << "recorded as asked for";

    navigation->clearRequestedScreens();
    EXPECT_TRUE(navigation->requestedScreens().empty());
}

TEST(TRQRPDNavigation, TheRecognizedCheckoutIsABuiltScreenAndNotRecorded) {
    const auto navigation = newNavigation();
    navigation->showScreen(6, {});
    EXPECT_TRUE(navigation->requestedScreens().empty()) << "only a fallback with no checkout is recorded";
}

class TRQRPDNavigationUITest : public trqtest::CheckoutTest {
protected:
    // The wallet is saved because holdExpressCheckout replaces it in the shared service context.
    TRQRPDNavigationUITest() : previousWallet_(TRQRPDServiceContext::context().wallet()) {}
    ~TRQRPDNavigationUITest() override {
        TRQRPDServiceContext::context().setWallet(previousWallet_);
        TRQRPDFeatureFlags::sharedInstance().setupDefaultConfiguration();
        platform::ui::Application::shared().resetForTesting();
    }

    // A controller whose express strategy holds a request and a delegate,
    // as the SDK context's current checkout; the express context's wallet
    // is named `walletName`.
    void holdExpressCheckout(std::optional<std::string> walletName) {
        // A new request for each call, so a wallet name written by one hand-over cannot satisfy
        // the check of the next.
        request_ = validRequest();
        delegate_ = std::make_shared<RecordingMerchantDelegate>();
        held_ = std::make_shared<HeldStrategy>();
        held_->setCheckoutRequest(request_);
        held_->setMerchantDelegate(delegate_);
        checkout_ = TRQCheckout::initWithCheckoutType(held_);
        TRQMerchantSDKContext::context().setCheckout(checkout_);
        auto wallet = std::make_shared<TRQRPDWallet>();
        // With nullopt the wallet exists but has no name, which is a different case from a context
        // without a wallet.
        wallet->setName(std::move(walletName));
        TRQRPDServiceContext::context().setWallet(wallet);
    }

    // Null as long as the controller still holds the express strategy or none, so a non-null
    // result is itself the proof of the hand-over. Needs holdExpressCheckout first, since it
    // dereferences checkout_.
    std::shared_ptr<TRQWebCheckout> installedWeb() const {
        return std::dynamic_pointer_cast<TRQWebCheckout>(checkout_->checkoutStrategy());
    }

    std::shared_ptr<TRQRPDWallet> previousWallet_;
    std::shared_ptr<TRQCheckoutRequest> request_;
    std::shared_ptr<RecordingMerchantDelegate> delegate_;
    std::shared_ptr<HeldStrategy> held_;
    std::shared_ptr<TRQCheckout> checkout_;
};

TEST_F(TRQRPDNavigationUITest, TheWebFallbackTakesOverTheRequestAndDelegateWithTheTypeOfTheViewModel) {
    struct Case {
        bool lookingForAdditionalWallet;
        bool express;  // the pairing flag and the configuration together
        std::int64_t expectedType;
    };
    // Two independent answers choose the type: looking for another wallet selects an OtherWallet
    // variant, and express selects a pairing variant. Looking for another wallet with express off
    // therefore gives kTRQWebCheckoutOtherWalletType.
    const Case cases[] = {
        {true, true, kTRQWebPairingWithCheckoutOtherWalletType},
        {true, false, kTRQWebCheckoutOtherWalletType},
        {false, true, kTRQWebPairingWithCheckoutType},
        {false, false, kTRQWebCheckoutType},
    };
    for (const auto& c : cases) {
        // Express off is tried once by the flag and once by the configuration.
        for (const bool offByFlag : {true, false}) {
            // Express on needs both switches, so its second pass would repeat the first. The four
            // cases make six runs: one for each case with express on and two for each with it off.
            if (c.express && !offByFlag) {
                continue;
            }
            SCOPED_TRACE(testing::Message() << "type " << c.expectedType << (offByFlag ? " flag" : " config"));
            // For an express-off case with offByFlag true, the flag becomes false and the
            // configuration true; with offByFlag false it is the other way round. With express on
            // both are true.
            TRQRPDFeatureFlags::sharedInstance().setExpressPairingEnabled(c.express || !offByFlag);
            configuration_->setExpressCheckoutEnabled(c.express || offByFlag);
            holdExpressCheckout("Fendrel Pay");
            const auto viewModel = TRQRPDSignInFeatureVM::init();
            viewModel->setLookingForAdditionalWallet(c.lookingForAdditionalWallet);

            // The queue is not drained between this call and the checks, so the new strategy must
            // be in place when the call returns.
            TRQRPDNavigation::sharedManager()->showScreen(5, viewModel);

            const auto web = installedWeb();
            ASSERT_TRUE(web) << "the controller holds a web strategy at once";
            EXPECT_EQ(web->webCheckoutType(), c.expectedType);
            // Pointer equality matters here: the merchant's own request object is passed on, and
            // the wallet name is written into it, not into a copy.
            EXPECT_EQ(web->checkoutRequest(), request_) << "the same request object";
            EXPECT_EQ(web->merchantDelegate(), delegate_);
            EXPECT_EQ(request_->walletProviderId, "Fendrel Pay");
            EXPECT_EQ(held_->starts, 0);
            const auto page = trqtest::shownWalletPage();
            ASSERT_TRUE(page) << "the web checkout has started";
            EXPECT_EQ(queryOf(page->url())["walletProviderId"], "Fendrel Pay");
            // Resets the checkout and runs what that queued, so the page checked in the next pass
            // is not one left over from this pass.
            checkout_->resetCheckout();
            testsupport::drainMain();
        }
    }
}

TEST_F(TRQRPDNavigationUITest, WithoutAViewModelTheFallbackIsThePlainWebCheckout) {
    holdExpressCheckout(std::nullopt);
    // Set beforehand so that the check below shows the value being cleared; an unset field would
    // prove nothing.
    request_->walletProviderId = "stale";
    TRQRPDNavigation::sharedManager()->showScreen(5, {});
    ASSERT_TRUE(installedWeb());
    EXPECT_EQ(installedWeb()->webCheckoutType(), kTRQWebCheckoutType);
    EXPECT_FALSE(request_->walletProviderId) << "a wallet without a name names none";
}

TEST_F(TRQRPDNavigationUITest, WithoutACheckoutOrAStrategyTheFallbackIsOnlyRecorded) {
    const auto navigation = newNavigation();
    TRQMerchantSDKContext::context().setCheckout(nullptr);
    navigation->showScreen(5, TRQRPDSignInFeatureVM::init());

    holdExpressCheckout("Fendrel Pay");
    // The second way to have nothing to take over: a controller is present but holds no strategy.
    checkout_->setCheckoutStrategy(nullptr);
    navigation->showScreen(5, TRQRPDSignInFeatureVM::init());

    EXPECT_FALSE(checkout_->checkoutStrategy());
    // The request must stay untouched when the hand-over does not take place, although the
    // context's wallet has a name that could have been copied.
    EXPECT_FALSE(request_->walletProviderId);
    EXPECT_FALSE(trqtest::shownWalletPage());
    const auto recorded = navigation->requestedScreens();
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0].screen, 5);
    EXPECT_EQ(recorded[1].screen, 5);
}

TEST_F(TRQRPDNavigationUITest, TheSystemBrowserOpensAURLAndIgnoresAnythingElse) {
    auto& application = platform::ui::Application::shared();
    const auto navigation = newNavigation();
    // The URL is expected as a shared pointer to a string. Neither an empty parameter nor text
    // that does not parse as a URL may reach the application object.
    navigation->showScreen(7, {});
    navigation->showScreen(7, std::make_shared<std::string>("not a url with spaces"));
    EXPECT_TRUE(application.openURLRequests().empty());

    navigation->showScreen(7, std::make_shared<std::string>("https://example.com/terms"));
    ASSERT_EQ(application.openURLRequests().size(), 1u);
    EXPECT_EQ(application.openURLRequests()[0].url.absoluteString(), "https://example.com/terms");
    EXPECT_TRUE(application.openURLRequests()[0].withOptions);
    EXPECT_TRUE(navigation->requestedScreens().empty());
}

TEST_F(TRQRPDNavigationUITest, TheWindowIsKeptWithoutBeingOwnedAfterTheFontsAreRegistered) {
    auto& fonts = platform::FontRegistry::shared();
    // Unregistered first because an earlier test may have registered them. Otherwise the checks
    // below would pass even if setUpWindow did nothing about fonts.
    for (const char* name : {kTRQRPDFontMedium, kTRQRPDFontBold, kTRQRPDFontLight}) {
        fonts.unregisterFont(name);
    }
    const auto navigation = newNavigation();
    auto first = TRQWindow::create(platform::ui::Rect{});
    auto second = TRQWindow::create(platform::ui::Rect{});
    navigation->setUpWindow(first);
    for (const char* name : {kTRQRPDFontMedium, kTRQRPDFontBold, kTRQRPDFontLight}) {
        EXPECT_TRUE(fonts.isRegistered(name)) << name;
    }
    navigation->setUpWindow(second);
    EXPECT_EQ(navigation->rpdWindow(), second);
    // Drops the last owning pointer. If the coordinator owned the window, rpdWindow would still
    // return it. The first window is still alive here, and the coordinator does not fall back to
    // it.
    second.reset();
    EXPECT_FALSE(navigation->rpdWindow());
}

// --- The screens in the SDK window

using platform::ui::NavigationController;

// Captures what the library logs while it lives.
class LogCapture {
public:
    LogCapture() : logger_(Logger::sharedManager()), level_(logger_->logLevel()), channels_(logger_->channels()) {
        // The level and the channels were saved in the initializer list, before these calls
        // replace them. At this level nothing is filtered out before it reaches the recording
        // channel.
        logger_->setLogLevel(KLGLogLevel::all);
        logger_->setChannels({channel_});
    }
    ~LogCapture() {
        logger_->setChannels(channels_);
        logger_->setLogLevel(level_);
    }
    std::vector<std::string> texts() const {
        // Messages pass through two queues, first the logger's and then the channel's, so the
        // waits follow that order. The other way round, a message still on its way between the two
        // could be missed.
        Logger::loggingQueue()->sync([] {});
        channel_->channelQueue()->waitUntilAllOperationsAreFinished();
        return channel_->texts();
    }
    bool logged(const std::string& part) const {
        const auto all = texts();
        return std::any_of(all.begin(), all.end(),
                           [&](const auto& text) { return text.find(part) != std::string::npos; });
    }

private:
    // Members are initialized in the order of their declaration. This one must stay first, because
    // level_ and channels_ are read from it.
    std::shared_ptr<Logger> logger_;
    KLGLogLevel level_;
    std::vector<std::shared_ptr<KLGLogChannel>> channels_;
    std::shared_ptr<RecordingChannel> channel_ = std::make_shared<RecordingChannel>();
};

// With pushed false the sign-in becomes the only screen of a new navigation controller; with true
// it goes on top of the present stack.
std::shared_ptr<TRQRPDSignInFeatureVM> signInViewModel(bool pushed) {
    auto viewModel = TRQRPDSignInFeatureVM::init();
    viewModel->setIsPushInNavigationController(pushed);
    return viewModel;
}

// A coordinator over a key SDK window, as the express checkout sets it up.
class TRQRPDNavigationStackTest : public trqtest::ExpressCheckoutTest {
protected:
    // window_ is the only owning pointer, as the coordinator keeps the window without owning it. A
    // test can therefore make the window disappear with window_.reset(). navigation_ has a member
    // initializer, so it already exists in this body.
    TRQRPDNavigationStackTest() {
        window_ = TRQWindow::create(platform::ui::Screen::main().bounds());
        window_->makeKeyAndVisible();
        navigation_->setUpWindow(window_);
    }
    ~TRQRPDNavigationStackTest() override {
        // Queued screen changes run while the window still exists, and only then is it released.
        testsupport::drainMain();
        window_.reset();
    }

    // Null when the window has no root or one of another kind. It dereferences window_, so neither
    // this nor stack() may be called once a test has reset the window.
    std::shared_ptr<NavigationController> root() const {
        return std::dynamic_pointer_cast<NavigationController>(window_->rootViewController());
    }
    // The scene identifiers of the stack, bottom first.
    std::vector<std::string> stack() const { return rpdtest::sceneStack(root().get()); }
    std::shared_ptr<TRQRPDSignInVC> signInTop() const {
        return root() ? std::dynamic_pointer_cast<TRQRPDSignInVC>(root()->topViewController()) : nullptr;
    }
    // Whether the shopper sees the screen of that scene in the window.
    bool showing(const std::string& identifier) const {
        // Being on the stack is not enough. The view must belong to this window, which is how a
        // covered screen is told from the visible one.
        const auto view = platform::ui::findViewByAccessibilityIdentifier(window_, identifier);
        return view && view->window() == window_;
    }
    // Draining afterwards lets a test treat screens that open at once and screens that wait for
    // the main queue alike. Tests about the timing call showScreen directly.
    void open(std::int64_t screen, std::any params = {}) {
        navigation_->showScreen(screen, std::move(params));
        testsupport::drainMain();
    }
    // A view model whose pops go through this coordinator.
    std::shared_ptr<TRQRPDTopBarVM> viewModel() const {
        auto result = TRQRPDTopBarVM::init();
        result->setFlowCoordinator(navigation_);
        return result;
    }

    std::shared_ptr<TRQRPDNavigation> navigation_ = newNavigation();
    std::shared_ptr<TRQWindow> window_;
};

using Stack = std::vector<std::string>;

TEST_F(TRQRPDNavigationStackTest, EveryScreenHasItsSceneAndTheNavigationControllerIsRegistered) {
    // Eleven scenes for thirteen numbers: 5 goes to the web checkout and 7 to the system browser,
    // so neither has a scene.
    const std::pair<const char*, const char*> scenes[] = {
        {"TRQRPDRegistration", "TRQRPDRegistrationVC"},
        {"TRQRPDLegalContent", "TRQRPDLegalContentVC"},
        {"TRQRPDSelectPayment", "TRQRPDSelectPaymentVC"},
        {"TRQRPDOneTimePasscode", "TRQRPDOneTimePasscodeVC"},
        {"TRQRPDSignIn", "TRQRPDSignInVC"},
        {"TRQRPDRecognizedCheckout", "TRQRPDRecognizedCheckoutVC"},
        {"TRQRPDScanCard", "TRQRPDScanCardVC"},
        {"TRQRPDAddCard", "TRQRPDAddCardVC"},
        {"TRQRPD3DSVerification", "TRQRPD3DSVerificationVC"},
        {"TRQRPDAccountDetected", "TRQRPDAccountDetectedVC"},
        {"TRQRPDPinOperation", "TRQRPDPinOperationVC"},
    };
    for (const auto& [storyboard, identifier] : scenes) {
        SCOPED_TRACE(storyboard);
        const auto screen = platform::ui::Storyboard::named(storyboard)->instantiateViewController(identifier);
        ASSERT_TRUE(std::dynamic_pointer_cast<TRQRPDAbstractVC>(screen)) << "an express screen";
    }
    EXPECT_TRUE(std::dynamic_pointer_cast<TRQRPDLegalContentVC>(
        platform::ui::Storyboard::named("TRQRPDLegalContent")->instantiateViewController("TRQRPDLegalContentVC")));
    EXPECT_TRUE(
        std::dynamic_pointer_cast<NavigationController>(platform::ui::Storyboard::named("TRQRPDNavigationController")
                                                            ->instantiateViewController("TRQRPDNavigationController")));
}

TEST_F(TRQRPDNavigationStackTest, LaterScreensArePushedAndScreensThatDoNotStayLeaveAtTheNextPush) {
    open(4, signInViewModel(false));
    EXPECT_EQ(stack(), Stack{"TRQRPDSignInVC"});
    EXPECT_TRUE(showing(kTRQRPDAccessibilityIDSignInButtonContinue));

    // Called without open so that the stack can be checked before the main queue runs.
    navigation_->showScreen(3, {});
    EXPECT_EQ(stack(), Stack{"TRQRPDSignInVC"}) << "shown only when the main queue runs";
    testsupport::drainMain();
    EXPECT_EQ(stack(), (Stack{"TRQRPDSignInVC", "TRQRPDOneTimePasscodeVC"}));

    // A screen that does not stay is taken out when the next one is pushed. Sign-in and passcode
    // followed by 12 give sign-in and PIN, and then 0 gives sign-in and registration, so this
    // stack does not get three deep.
    open(12);
    EXPECT_EQ(stack(), (Stack{"TRQRPDSignInVC", "TRQRPDPinOperationVC"})) << "the passcode screen left";
    open(0);
    EXPECT_EQ(stack(), (Stack{"TRQRPDSignInVC", "TRQRPDRegistrationVC"})) << "the PIN screen left";
    EXPECT_TRUE(showing(kTRQRPDAccessibilityIDRegistrationContinue));
    EXPECT_FALSE(showing(kTRQRPDAccessibilityIDSignInButtonContinue));
    ASSERT_TRUE(root());
    EXPECT_TRUE(root()->operations().back().animated);

    // The PIN and passcode screens are gone by now, so one step back from registration lands on
    // sign-in.
    const auto back = viewModel();
    back->performBackAction();
    EXPECT_EQ(stack().size(), 2u) << "popped later, on the main queue";
    testsupport::drainMain();
    EXPECT_EQ(stack(), Stack{"TRQRPDSignInVC"}) << "back returns to sign-in";
    EXPECT_TRUE(showing(kTRQRPDAccessibilityIDSignInButtonContinue));
    // A pop with one screen left must leave it alone, or the window would be empty.
    back->performBackAction();
    testsupport::drainMain();
    EXPECT_EQ(stack(), Stack{"TRQRPDSignInVC"}) << "the root stays";
}

TEST_F(TRQRPDNavigationStackTest, SignInIsPushedOnlyWhenItsViewModelAsksOtherwiseItReplacesTheStack) {
    open(4, signInViewModel(false));
    open(0);
    // Kept so that the screen's view model can be compared by pointer and changed while the screen
    // is open.
    const auto pushed = signInViewModel(true);
    open(4, pushed);
    EXPECT_EQ(stack(), (Stack{"TRQRPDSignInVC", "TRQRPDRegistrationVC", "TRQRPDSignInVC"}));
    EXPECT_EQ(signInTop()->viewModel(), pushed) << "the screen holds its view model";

    // A pushed sign-in that does not stay leaves at the next push.
    pushed->setKeepInNavigationStack(false);
    // The flag was changed after the sign-in was already on screen, so it is read at this push and
    // not when the screen was opened. The root sign-in, which has its own view model, stays.
    open(9);
    EXPECT_EQ(stack(), (Stack{"TRQRPDSignInVC", "TRQRPDRegistrationVC", "TRQRPDAddCardVC"}));

    // Holding the old controller keeps it alive, so the new one cannot be given the same address
    // and the comparison means something.
    const auto before = root();
    open(4, signInViewModel(false));
    EXPECT_EQ(stack(), Stack{"TRQRPDSignInVC"});
    EXPECT_NE(root(), before) << "a new navigation controller";

    // Held for the same reason: the view model the next screen makes for itself must be a
    // different object.
    const auto given = signInTop()->viewModel();
    LogCapture logs;
    // A wrong parameter does not stop the screen. It is logged and ignored, and the sign-in still
    // replaces the stack as one without a request to be pushed.
    open(4, std::make_shared<std::string>("not a view model"));
    EXPECT_EQ(stack(), Stack{"TRQRPDSignInVC"});
    ASSERT_TRUE(signInTop()->viewModel()) << "a parameter of another kind counts as none: the screen makes its own";
    EXPECT_NE(signInTop()->viewModel(), given);
    EXPECT_TRUE(logs.logged("screen 4: parameter of an unexpected kind"));
}

TEST_F(TRQRPDNavigationStackTest, RecognizedCheckoutIsANewRootAtOnceWithItsOwnOrADefaultViewModel) {
    open(4, signInViewModel(false));
    open(0);
    // Not followed by a drain: the two screens below must already be gone when the call returns.
    navigation_->showScreen(6, {});
    EXPECT_EQ(stack(), Stack{"TRQRPDRecognizedCheckoutVC"}) << "at once, before the main queue runs";
    auto screen = std::dynamic_pointer_cast<TRQRPDRecognizeCheckoutVC>(root()->topViewController());
    ASSERT_TRUE(screen);
    EXPECT_TRUE(std::dynamic_pointer_cast<TRQRPDRecognizeCheckoutFeatureVM>(screen->viewModel()));

    const auto given = TRQRPDRecognizeCheckoutFeatureVM::init();
    // The root already shows this scene. It must be built again, because the new screen has to
    // hold the given view model.
    navigation_->showScreen(6, given);
    EXPECT_EQ(stack(), Stack{"TRQRPDRecognizedCheckoutVC"});
    screen = std::dynamic_pointer_cast<TRQRPDRecognizeCheckoutVC>(root()->topViewController());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->viewModel(), given);
}

TEST_F(TRQRPDNavigationStackTest, TheScannerIsPushedAtOnceWithItsCallback) {
    open(4, signInViewModel(false));
    // The callback travels as a shared pointer to exactly this type. The generic lambda only has
    // to convert to it, as the test checks that a callback arrives, not what it does.
    navigation_->showScreen(8, std::make_shared<TRQRPDScanCardCompletionBlock>([](auto) {}));
    ASSERT_EQ(stack(), (Stack{"TRQRPDSignInVC", "TRQRPDScanCardVC"}));
    const auto scanner = std::dynamic_pointer_cast<TRQRPDScanCardVC>(root()->topViewController());
    ASSERT_TRUE(scanner);
    EXPECT_TRUE(scanner->scanCardCompletionBlock());
}

TEST_F(TRQRPDNavigationStackTest, PopsFindTheLowestMatchingScreenAndDoNothingWithoutOne) {
    open(4, signInViewModel(false));
    // Registration, add card and PIN go on top of sign-in. The PIN screen is still there because
    // nothing has been pushed after it.
    for (const std::int64_t screen : {0, 9, 12}) {
        open(screen);
    }
    ASSERT_EQ(stack(), (Stack{"TRQRPDSignInVC", "TRQRPDRegistrationVC", "TRQRPDAddCardVC", "TRQRPDPinOperationVC"}));

    // Add card is third from the bottom, so only the PIN screen above it is removed.
    navigation_->popToViewController([](const platform::ui::ViewController& screen) {
        return dynamic_cast<const TRQRPDAddCardVC*>(&screen) != nullptr;
    });
    testsupport::drainMain();
    EXPECT_EQ(stack(), (Stack{"TRQRPDSignInVC", "TRQRPDRegistrationVC", "TRQRPDAddCardVC"}));

    // The stack holds express screens only, not a navigation controller, so the search fails and
    // the three screens must stay.
    navigation_->popToViewControllerOfClass<NavigationController>();
    testsupport::drainMain();
    EXPECT_EQ(stack().size(), 3u) << "no screen of that class";

    // Each screen on the stack derives from this class. A search from the top would match add card
    // and keep all three; a search from the bottom matches sign-in and leaves one.
    navigation_->popToViewControllerOfClass<TRQRPDAbstractVC>();
    testsupport::drainMain();
    EXPECT_EQ(stack(), Stack{"TRQRPDSignInVC"}) << "every screen matches: the lowest one wins";

    open(1);
    open(9);
    // The same action as in the view model tests, here with the real coordinator: the pop to the
    // root takes the stack from three screens to one.
    viewModel()->handleInavlidSecureToken();
    testsupport::drainMain();
    EXPECT_EQ(stack(), Stack{"TRQRPDSignInVC"});
    EXPECT_TRUE(showing(kTRQRPDAccessibilityIDSignInButtonContinue));
}

TEST_F(TRQRPDNavigationStackTest, SigningOutLeavesTheNewSignInAloneAsRoot) {
    open(4, signInViewModel(false));
    open(1);
    open(9);
    ASSERT_EQ(stack().size(), 3u);
    // Sign-out asks for screen 4 with a view model that is not to be pushed, so the three screens
    // are replaced and not popped.
    viewModel()->signOutUser();
    testsupport::drainMain();
    EXPECT_EQ(stack(), Stack{"TRQRPDSignInVC"});
    const auto signIn = std::dynamic_pointer_cast<TRQRPDSignInFeatureVM>(signInTop()->viewModel());
    ASSERT_TRUE(signIn);
    // Tells the new sign-in from the one opened at the start: sign-out prepares its view model to
    // create a PIN.
    EXPECT_TRUE(signIn->shouldCreatePin());
    EXPECT_FALSE(TRQMerchantSDKContext::context().paymentCards());
}

TEST_F(TRQRPDNavigationStackTest, WithoutAWindowOrANavigationRootNothingMovesButTheScreenIsStillBuilt) {
    LogCapture logs;
    const auto plain = platform::ui::ViewController::create();
    // A root that is no navigation controller leaves pushes and pops nothing to act on. They must
    // log and return, not replace it.
    window_->setRootViewController(plain);
    open(0);
    navigation_->popViewController();
    navigation_->popToRootViewController();
    testsupport::drainMain();
    EXPECT_EQ(window_->rootViewController(), plain) << "pushes and pops act only on a navigation controller";
    EXPECT_TRUE(logs.logged("no express navigation controller"));

    // Releases the only owner, so the coordinator now has no window at all. From here on the test
    // may use only navigation_ and the logs.
    window_.reset();
    EXPECT_FALSE(navigation_->rpdWindow());
    // Covers both a queued and an immediate new root, then a push and a pop, all without a window.
    open(4, signInViewModel(false));
    navigation_->showScreen(6, {});
    open(0);
    navigation_->popToRootViewController();
    testsupport::drainMain();
    EXPECT_TRUE(logs.logged("no window to show the screen in"));
    EXPECT_TRUE(navigation_->requestedScreens().empty()) << "built screens are not recorded";
}

TEST_F(TRQRPDNavigationStackTest, AfterASecondWindowOnlyThatOneChanges) {
    open(4, signInViewModel(false));
    // The extra pointer keeps the first window alive while the coordinator turns to the second.
    const auto first = window_;
    const auto second = TRQWindow::create(platform::ui::Screen::main().bounds());
    navigation_->setUpWindow(second);
    open(4, signInViewModel(false));
    open(2);
    const auto secondRoot = std::dynamic_pointer_cast<NavigationController>(second->rootViewController());
    ASSERT_TRUE(secondRoot);
    EXPECT_EQ(secondRoot->viewControllers().size(), 2u);
    // stack() reads window_, which is still the first window, while the two calls above changed
    // only the second.
    EXPECT_EQ(stack(), Stack{"TRQRPDSignInVC"}) << "the first window keeps its stack";
    navigation_->popViewController();
    testsupport::drainMain();
    EXPECT_EQ(secondRoot->viewControllers().size(), 1u);
}

TEST_F(TRQRPDNavigationStackTest, ScreensAskedForOffTheMainThreadOpenThereInOrder) {
    std::thread caller([&] {
        // Screen 6 opens at once on the main thread, but from here it has to wait like the others,
        // which is why there is no root before the drain.
        navigation_->showScreen(6, {});
        navigation_->showScreen(0, {});
        // This is not the scanner's callback type, which takes an argument, so the parameter
        // counts as none. The scanner must still open: the pop that follows removes it and leaves
        // registration on top. Had it not opened, registration would have been popped instead.
        navigation_->showScreen(8, std::make_shared<std::function<void()>>());
        navigation_->popViewController();
    });
    caller.join();
    EXPECT_FALSE(root());
    testsupport::drainMain();
    EXPECT_EQ(stack(), (Stack{"TRQRPDRecognizedCheckoutVC", "TRQRPDRegistrationVC"}));
}

TEST_F(TRQRPDNavigationStackTest, AMissingSceneIsLoggedAndShowsNothing) {
    open(4, signInViewModel(false));
    LogCapture logs;
    // Takes away the scene that screen 9 needs. The registry is shared by the whole process, so it
    // has to be filled again before other tests run.
    platform::ui::Storyboard::removeStoryboard("TRQRPDAddCard");
    open(9);
    // Done before the checks, so the scene is back whatever they find.
    TRQRPDNavigation::registerStoryboards();
    EXPECT_EQ(stack(), Stack{"TRQRPDSignInVC"});
    EXPECT_TRUE(logs.logged("scene missing"));
    open(9);
    EXPECT_EQ(stack(), (Stack{"TRQRPDSignInVC", "TRQRPDAddCardVC"})) << "registered again";
}

TEST_F(TRQRPDNavigationUITest, TheSystemBrowserOpensOnlyWebPages) {
    auto& application = platform::ui::Application::shared();
    const auto navigation = newNavigation();
    LogCapture logs;
    const struct {
        const char* url;
        bool opened;
    } cases[] = {
        {"https://example.com/terms", true},
        {"HTTP://example.com/privacy", true},
        {"javascript:alert(secret)", false},
        {"file:///etc/passwd", false},
        {"tel:+15550100", false},
        {"fendrel-wallet://pay?token=secret", false},
        {"//example.com/no-scheme", false},
    };
    // The scheme decides, whatever its case: HTTP in capitals is accepted and the address is
    // handed on as written. A URL without a scheme is refused like one with a foreign scheme.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // Cleared in each pass, so the count is 0 or 1 for this address alone.
        application.clearOpenURLRequests();
        navigation->showScreen(7, std::make_shared<std::string>(c.url));
        ASSERT_EQ(application.openURLRequests().size(), c.opened ? 1u : 0u);
        if (c.opened) {
            EXPECT_EQ(application.openURLRequests()[0].url.absoluteString(), c.url);
        }
    }
    application.clearOpenURLRequests();
    navigation->showScreen(7, std::make_shared<int>(7));
    // std::any matches the exact type, so a plain string is refused even though its text could
    // have been sent as a shared pointer.
    navigation->showScreen(7, std::string("a plain string, not shared"));
    EXPECT_TRUE(application.openURLRequests().empty());

    EXPECT_TRUE(logs.logged("not an http or https URL"));
    EXPECT_TRUE(logs.logged("screen 7: parameter of an unexpected kind"));
    // Two of the refused addresses contain this word as a marker. Finding it in a message would
    // mean that a rejected URL, with whatever token it carries, had been written to the log.
    for (const auto& text : logs.texts()) {
        EXPECT_EQ(text.find("secret"), std::string::npos) << "no URL in the log: " << text;
    }
}

TEST(TRQRPDNavigation, UnknownNumbersAreLogged) {
    // Must exist before the calls, since it records only what is logged during its lifetime. The
    // numbers are the neighbours of the valid range on both sides.
    LogCapture logs;
    newNavigation()->showScreen(13, {});
    newNavigation()->showScreen(-1, {});
    EXPECT_TRUE(logs.logged("no screen 13"));
    EXPECT_TRUE(logs.logged("no screen -1"));
}

}  // namespace
