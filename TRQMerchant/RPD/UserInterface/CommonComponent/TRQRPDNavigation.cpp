/*
 * Turns a screen number and an untyped parameter into a visible screen. showScreen() checks the
 * number and chooses the thread; launchScreen() then hands over to the web checkout or the
 * browser, or builds the controller from its scene, gives it the parameter and makes it a new root
 * or pushes it. The window from setUpWindow() is the state these steps share, and the stack is
 * looked up from its root at each use, so a replaced root is picked up by itself. setUpWindow()
 * has to come first: without a window a built screen is dropped with a log line. Failures are
 * logged, not returned to the caller.
 */
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDNavigation.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <string>

#include "TRQMerchant/Checkout/Models/TRQCheckoutRequest.h"
#include "TRQMerchant/Checkout/TRQCheckout.h"
#include "TRQMerchant/Checkout/UserInterface/TRQWindow.h"
#include "TRQMerchant/Checkout/WebCheckout/TRQWebCheckout.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/UserInterface/AccountDetected/TRQRPDAccountDetectedVC.h"
#include "TRQMerchant/RPD/UserInterface/AddCard/TRQRPDAddCardVC.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDAbstractVC.h"
#include "TRQMerchant/RPD/UserInterface/LegalContent/TRQRPDLegalContentVC.h"
#include "TRQMerchant/RPD/UserInterface/OneTimePasscode/TRQRPDOneTimePasscodeVC.h"
#include "TRQMerchant/RPD/UserInterface/PinOperation/TRQRPDPinOperationVC.h"
#include "TRQMerchant/RPD/UserInterface/RecognizedCheckout/TRQRPDRecognizeCheckoutFeatureVM.h"
#include "TRQMerchant/RPD/UserInterface/RecognizedCheckout/TRQRPDRecognizeCheckoutVC.h"
#include "TRQMerchant/RPD/UserInterface/Registration/TRQRPDRegistrationVC.h"
#include "TRQMerchant/RPD/UserInterface/ScanCard/TRQRPDScanCardVC.h"
#include "TRQMerchant/RPD/UserInterface/SelectPayment/TRQRPDSelectPaymentVC.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInFeatureVM.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInVC.h"
#include "TRQMerchant/RPD/UserInterface/ThreeDS/TRQRPD3DSVerificationVC.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRVCore/Logger/RemoteLog.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/InternalException.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URL.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"

namespace {

using platform::ui::ViewController;

constexpr const char* kLogTag = "TRQRPDNavigation";
constexpr std::int64_t kFirstScreen = 0;
// A screen added with a higher number must raise this bound as well as join kScenes, or
// showScreen() refuses it.
constexpr std::int64_t kLastScreen = 12;

// One screen's scene and what builds its controller.
struct Scene {
    TRQRPDScreenType screen;
    const char* storyboard;
    const char* identifier;
    // A plain function pointer keeps the table constexpr; the lambdas below convert to it because
    // they capture nothing.
    std::shared_ptr<ViewController> (*factory)(const Scene& scene);
};

std::shared_ptr<ViewController> legalContent(const Scene& /*scene*/) { return TRQRPDLegalContentVC::create(); }

// Every screen that is built from a storyboard; 5 and 7 have none.
constexpr Scene kScenes[] = {
    {TRQRPDScreenType::registration, "TRQRPDRegistration", "TRQRPDRegistrationVC",
     [](const Scene&) -> std::shared_ptr<ViewController> { return TRQRPDRegistrationVC::instantiate(); }},
    {TRQRPDScreenType::legalContent, "TRQRPDLegalContent", "TRQRPDLegalContentVC", legalContent},
    {TRQRPDScreenType::selectPayment, "TRQRPDSelectPayment", "TRQRPDSelectPaymentVC",
     [](const Scene&) -> std::shared_ptr<ViewController> { return TRQRPDSelectPaymentVC::instantiate(); }},
    {TRQRPDScreenType::oneTimePasscode, "TRQRPDOneTimePasscode", "TRQRPDOneTimePasscodeVC",
     [](const Scene&) -> std::shared_ptr<ViewController> { return TRQRPDOneTimePasscodeVC::instantiate(); }},
    {TRQRPDScreenType::signIn, "TRQRPDSignIn", "TRQRPDSignInVC",
     [](const Scene&) -> std::shared_ptr<ViewController> { return TRQRPDSignInVC::instantiate(); }},
    {TRQRPDScreenType::recognizedCheckout, "TRQRPDRecognizedCheckout", "TRQRPDRecognizedCheckoutVC",
     [](const Scene&) -> std::shared_ptr<ViewController> { return TRQRPDRecognizeCheckoutVC::instantiate(); }},
    {TRQRPDScreenType::scanCard, "TRQRPDScanCard", "TRQRPDScanCardVC",
     [](const Scene&) -> std::shared_ptr<ViewController> { return TRQRPDScanCardVC::instantiate(); }},
    {TRQRPDScreenType::addCard, "TRQRPDAddCard", "TRQRPDAddCardVC",
     [](const Scene&) -> std::shared_ptr<ViewController> { return TRQRPDAddCardVC::instantiate(); }},
    {TRQRPDScreenType::threeDSVerification, "TRQRPD3DSVerification", "TRQRPD3DSVerificationVC",
     [](const Scene&) -> std::shared_ptr<ViewController> { return TRQRPD3DSVerificationVC::instantiate(); }},
    {TRQRPDScreenType::accountDetected, "TRQRPDAccountDetected", "TRQRPDAccountDetectedVC",
     [](const Scene&) -> std::shared_ptr<ViewController> { return TRQRPDAccountDetectedVC::instantiate(); }},
    {TRQRPDScreenType::pin, "TRQRPDPinOperation", "TRQRPDPinOperationVC",
     [](const Scene&) -> std::shared_ptr<ViewController> { return TRQRPDPinOperationVC::fromStoryboardScene(); }},
};

// Null for a number without a scene, such as 5 or 7. The result points into the static table, so
// it stays valid for the life of the process.
const Scene* sceneFor(std::int64_t screen) {
    const auto found = std::find_if(std::begin(kScenes), std::end(kScenes), [&](const Scene& scene) {
        return static_cast<std::int64_t>(scene.screen) == screen;
    });
    return found == std::end(kScenes) ? nullptr : found;
}

// A controller of `storyboard`'s scene `identifier`; null (logged) when the
// scene is missing.
std::shared_ptr<ViewController> instantiate(const char* storyboard, const char* identifier) {
    // Only the platform's InternalException becomes null here; anything else a scene's factory
    // throws passes on to the caller.
    try {
        return platform::ui::Storyboard::named(storyboard)->instantiateViewController(identifier);
    } catch (const platform::InternalException& exception) {
        RemoteErrorLog(kLogTag, identifier, "scene missing: " + exception.reason());
        return nullptr;
    }
}

// Reads a std::any without throwing: null when it is empty, holds another type or holds a null
// pointer, so callers that must tell these apart also check has_value(). The type has to match
// exactly; a std::shared_ptr of a subclass is not found under its base.
template <typename T>
std::shared_ptr<T> sharedOf(const std::any& params) {
    if (const auto* value = std::any_cast<std::shared_ptr<T>>(&params)) {
        return *value;
    }
    return nullptr;
}

// Because std::any matches exact types, both pointer types have to be tried by name; the feature
// pointer then converts to its base. A further subclass passed under its own type needs its own
// line here.
std::shared_ptr<TRQRPDSignInVM> signInViewModelOf(const std::any& params) {
    if (auto feature = sharedOf<TRQRPDSignInFeatureVM>(params)) {
        return feature;
    }
    return sharedOf<TRQRPDSignInVM>(params);
}

void logWrongParameter(std::int64_t screen) {
    RemoteWarnLog(kLogTag, "showScreen",
                  "screen " + std::to_string(screen) + ": parameter of an unexpected kind, treated as none");
}

// Chooses among four web flows from two yes/no answers. With express checkout on and another
// wallet wanted, the result is kTRQWebPairingWithCheckoutOtherWalletType; with both off, or with
// no view model, it is kTRQWebCheckoutType.
std::int64_t webCheckoutTypeFor(const std::shared_ptr<TRQRPDSignInVM>& viewModel) {
    if (!viewModel) {
        return kTRQWebCheckoutType;
    }
    const bool express = viewModel->isExpressCheckoutEnabled();
    if (viewModel->lookingForAdditionalWallet()) {
        return express ? kTRQWebPairingWithCheckoutOtherWalletType : kTRQWebCheckoutOtherWalletType;
    }
    return express ? kTRQWebPairingWithCheckoutType : kTRQWebCheckoutType;
}

// Example: 8 (scanCard) answers true and opens within the showScreen() call, while 9 (addCard)
// answers false and is queued.
bool runsAtOnce(std::int64_t screen) {
    const auto type = static_cast<TRQRPDScreenType>(screen);
    return type == TRQRPDScreenType::webCheckoutFallback || type == TRQRPDScreenType::recognizedCheckout ||
           type == TRQRPDScreenType::systemBrowser || type == TRQRPDScreenType::scanCard;
}

// Gives a screen its parameter before it is shown.
void setScreenParameter(ViewController& screen, std::int64_t number, const std::any& params) {
    // A controller not derived from TRQRPDAbstractVC has no way to take a parameter, so it is
    // shown without one and nothing is logged.
    auto* expressScreen = dynamic_cast<TRQRPDAbstractVC*>(&screen);
    if (!expressScreen) {
        return;
    }
    // A refusal is only logged; launchScreen() still shows the screen, which then has to cope
    // without its view model.
    if (!expressScreen->setScreenParameter(params)) {
        RemoteWarnLog(kLogTag, "showScreen",
                      "screen " + std::to_string(number) + ": parameter of an unexpected kind, not given");
    }
}

// Whether a screen stays in the stack under the next pushed one; screens
// that do not say stay.
bool keepsInNavigationStack(const ViewController& screen) {
    if (const auto* expressScreen = dynamic_cast<const TRQRPDAbstractVC*>(&screen)) {
        return expressScreen->keepInNavigationStack();
    }
    return true;
}

// Takes the text by value because it is lower-cased in place: "HTTPS" passes, "ftp" does not. The
// unsigned char step matters, since std::tolower is undefined for negative values other than EOF.
bool isWebScheme(std::string scheme) {
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme == "http" || scheme == "https";
}

}  // namespace

const std::shared_ptr<TRQRPDNavigation>& TRQRPDNavigation::sharedManager() {
    // The pointer is deliberately not deleted, so the manager outlives static destruction and late
    // callers still find it. It has to be owned by a std::shared_ptr, as the queued blocks call
    // shared_from_this().
    static const auto* const manager = new std::shared_ptr<TRQRPDNavigation>(std::make_shared<TRQRPDNavigation>());
    return *manager;
}

void TRQRPDNavigation::registerStoryboards() {
    for (const auto& scene : kScenes) {
        // Capturing by reference is sound only because kScenes has static storage; the stored
        // lambda runs long after this loop has ended.
        platform::ui::Storyboard::registerScene(scene.storyboard, scene.identifier,
                                                [&scene] { return scene.factory(scene); });
    }
    // The navigation controller is a scene too, so
    // initalizeNavigationControllerWithViewController() gets it through the same instantiate() and
    // its missing-scene handling.
    platform::ui::Storyboard::registerScene(
        kTRQRPDNavigationControllerStoryboard, kTRQRPDNavigationControllerIdentifier,
        [] { return std::make_shared<platform::ui::NavigationController>(); }, true);
}

TRQRPDNavigation::TRQRPDNavigation() {
    // One flag for the process, so a second instance does not register the scenes again.
    static std::once_flag registered;
    std::call_once(registered, registerStoryboards);
}

void TRQRPDNavigation::setUpWindow(const std::shared_ptr<TRQWindow>& window) {
    TRQRPDUtils::loadCustomFonts();  // a second registration fails harmlessly
    rpdWindow_.set(window);
}

void TRQRPDNavigation::showScreen(std::int64_t screen, std::any params) {
    // Checked before anything is queued: -1 and 13 stop here, 0 and 12 pass.
    if (screen < kFirstScreen || screen > kLastScreen) {
        RemoteWarnLog(kLogTag, "showScreen", "no screen " + std::to_string(screen));
        return;
    }
    // Example: addCard is queued even when asked for on the main thread; scanCard on the main
    // thread skips this block and opens at once; scanCard from another thread is logged and
    // queued.
    if (!runsAtOnce(screen) || !platform::RunLoop::isMainThread()) {
        if (runsAtOnce(screen)) {
            RemoteWarnLog(kLogTag, "showScreen",
                          "screen " + std::to_string(screen) + " asked for off the main thread; it opens there later");
        }
        // Holding self keeps the coordinator alive until the block runs, and mutable lets the
        // block move the parameter on instead of copying it.
        platform::dispatchAsyncMain([self = shared_from_this(), screen, params = std::move(params)]() mutable {
            self->launchScreen(screen, std::move(params));
        });
        return;
    }
    launchScreen(screen, std::move(params));
}

// Expects the main thread, which showScreen() arranges. The two screens without a scene leave
// first, because the scene lookup below would give them nothing to show.
void TRQRPDNavigation::launchScreen(std::int64_t screen, std::any params) {
    const auto type = static_cast<TRQRPDScreenType>(screen);
    if (type == TRQRPDScreenType::webCheckoutFallback) {
        launchWebCheckoutWithVM(signInViewModelOf(params), params);
        return;
    }
    if (type == TRQRPDScreenType::systemBrowser) {
        launchSafariWithURLString(params);
        return;
    }
    const auto* scene = sceneFor(screen);
    const auto controller = scene ? instantiate(scene->storyboard, scene->identifier) : nullptr;
    if (!controller) {
        return;
    }
    // A copy that may be cleared or filled in below, while params keeps what the caller passed.
    std::any given = params;
    bool asRoot = false;
    if (type == TRQRPDScreenType::signIn) {
        const auto viewModel = signInViewModelOf(params);
        // A null view model pointer counts as a wrong parameter too. Clearing it lets the screen
        // take an empty parameter instead of refusing this one.
        if (params.has_value() && !viewModel) {
            logWrongParameter(screen);
            given.reset();
        }
        // Sign-in is pushed only when its view model asks for it; without a view model it starts a
        // new stack.
        asRoot = !viewModel || !viewModel->isPushInNavigationController();
    } else if (type == TRQRPDScreenType::recognizedCheckout) {
        // Only an absent parameter gets the default view model; one of the wrong kind goes on to
        // the screen, which may refuse it.
        if (!given.has_value()) {
            given = TRQRPDRecognizeCheckoutFeatureVM::init();
        }
        asRoot = true;
    }
    // Must come before the screen enters a stack, since showing it can load its view, and the
    // set-up hooks then rely on the view model.
    setScreenParameter(*controller, screen, given);
    if (asRoot) {
        initalizeNavigationControllerWithViewController(controller);
    } else {
        pushToRPDNavigationController(controller);
    }
}

void TRQRPDNavigation::initalizeNavigationControllerWithViewController(
    const std::shared_ptr<platform::ui::ViewController>& screen) {
    const auto window = rpdWindow();
    if (!window) {
        RemoteWarnLog(kLogTag, "newRoot", "no window to show the screen in");
        return;
    }
    // The cast also yields null when instantiate() did, so the one test below covers a missing
    // scene and a scene of another class.
    const auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(
        instantiate(kTRQRPDNavigationControllerStoryboard, kTRQRPDNavigationControllerIdentifier));
    if (!navigation) {
        RemoteErrorLog(kLogTag, "newRoot", "no navigation controller to hold the screen");
        return;
    }
    // Filled before it becomes the root, so the window does not show an empty navigation
    // controller. The stack under the former root is given up as a whole.
    navigation->setViewControllers({screen});
    window->setRootViewController(navigation);
}

// Adds a screen and drops those that do not want to stay, in one animated change. With three
// screens of which the second answers false, the new stack is first, third, new. If none stays,
// the new screen becomes the bottom one.
void TRQRPDNavigation::pushToRPDNavigationController(const std::shared_ptr<platform::ui::ViewController>& screen) {
    const auto navigation = rootNavigationController();
    if (!navigation) {
        RemoteWarnLog(kLogTag, "push", "no express navigation controller at the window's root");
        return;
    }
    platform::ui::NavigationController::Stack stack;
    for (const auto& each : navigation->viewControllers()) {
        // Asked at push time, so a screen that answers from its view model is judged by its state
        // now, not by its state when it was opened.
        if (keepsInNavigationStack(*each)) {
            stack.push_back(each);
        }
    }
    stack.push_back(screen);
    navigation->setViewControllers(std::move(stack), true);
}

void TRQRPDNavigation::popToViewController(ScreenMatcher matches) {
    platform::dispatchAsyncMain([self = shared_from_this(), matches = std::move(matches)] {
        // Looked up inside the block, since the root may have changed between the request and its
        // turn on the queue.
        const auto navigation = self->rootNavigationController();
        // An empty matcher has to be stopped here, because calling an empty std::function throws.
        if (!navigation || !matches) {
            return;
        }
        // A copy, so the iterator found in it stays valid while the pop changes the controller's
        // own stack. The search starts at the bottom, which is what makes the lowest match win.
        const auto stack = navigation->viewControllers();
        const auto found =
            std::find_if(stack.begin(), stack.end(), [&](const auto& screen) { return matches(*screen); });
        if (found != stack.end()) {
            navigation->popToViewController(*found, true);
        }
    });
}

void TRQRPDNavigation::popViewController() {
    // Two requests in a row pop two screens, as the second block sees the stack the first one
    // left.
    platform::dispatchAsyncMain([self = shared_from_this()] {
        if (const auto navigation = self->rootNavigationController()) {
            navigation->popViewController(true);
        }
    });
}

void TRQRPDNavigation::popToRootViewController() {
    platform::dispatchAsyncMain([self = shared_from_this()] {
        if (const auto navigation = self->rootNavigationController()) {
            navigation->popToRootViewController(true);
        }
    });
}

// Null both without a window and when its root is some other controller; a push then logs and
// drops the screen, and the pops do nothing.
std::shared_ptr<platform::ui::NavigationController> TRQRPDNavigation::rootNavigationController() const {
    const auto window = rpdWindow();
    return window ? std::dynamic_pointer_cast<platform::ui::NavigationController>(window->rootViewController())
                  : nullptr;
}

// Appends without looking for duplicates, so repeated requests leave one entry apiece, in order.
void TRQRPDNavigation::record(std::int64_t screen, std::any params) {
    requestedScreens_.with([&](auto& screens) { screens.push_back({screen, std::move(params)}); });
}

void TRQRPDNavigation::launchWebCheckoutWithVM(const std::shared_ptr<TRQRPDSignInVM>& viewModel,
                                               const std::any& params) {
    // A wrong parameter does not stop the hand-over; it continues as if none were given, with the
    // plain web checkout type.
    if (params.has_value() && !viewModel) {
        logWrongParameter(static_cast<std::int64_t>(TRQRPDScreenType::webCheckoutFallback));
    }
    const auto checkout = TRQMerchantSDKContext::context().checkout();
    // Held until the end of the method: the old strategy supplies the request and the delegate,
    // and must survive being replaced on the checkout below.
    const auto current = checkout ? checkout->checkoutStrategy() : nullptr;
    if (!current) {
        // Nothing to hand over: the request stays on record for the host to see.
        RemoteWarnLog(kLogTag, "webCheckout", "no current checkout to continue on the web");
        record(static_cast<std::int64_t>(TRQRPDScreenType::webCheckoutFallback), params);
        return;
    }
    const auto& request = current->checkoutRequest();
    if (request) {
        const auto wallet = TRQRPDServiceContext::context().wallet();
        // Changes the request object the old strategy holds, not a copy. Without a wallet the
        // provider id is cleared, so an earlier value does not travel to the web checkout.
        request->walletProviderId = wallet ? wallet->name() : std::nullopt;
    }
    auto web = TRQWebCheckout::create(webCheckoutTypeFor(viewModel));
    web->setCheckoutRequest(request);
    web->setMerchantDelegate(current->merchantDelegate());
    // The new strategy gets its request and delegate first, is installed next and starts last, so
    // code that asks the checkout for its strategy once the web flow runs already finds this one.
    checkout->setCheckoutStrategy(web);
    web->handleCheckoutRequest();
}

void TRQRPDNavigation::launchSafariWithURLString(const std::any& params) {
    if (!params.has_value()) {
        return;
    }
    // Only a std::shared_ptr<std::string> is understood; a bare string or a null pointer is logged
    // and opens nothing.
    const auto text = sharedOf<std::string>(params);
    if (!text) {
        logWrongParameter(static_cast<std::int64_t>(TRQRPDScreenType::systemBrowser));
        return;
    }
    const auto url = platform::URL::fromString(*text);
    if (!url) {
        RemoteWarnLog(kLogTag, "systemBrowser", "the text is no URL; nothing opened");
        return;
    }
    // Only web pages leave for the browser: other schemes could start
    // other apps or reach local files.
    if (!isWebScheme(url->scheme())) {
        // Logs the scheme alone, which is enough to explain the refusal and keeps the rest of the
        // URL out of the log.
        RemoteWarnLog(kLogTag, "systemBrowser",
                      "not an http or https URL (scheme \"" + url->scheme() + "\"); nothing opened");
        return;
    }
    platform::ui::Application::shared().openURL(*url, nlohmann::json::object(), nullptr);
}
