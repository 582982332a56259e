/*
 * Drives one express checkout from the merchant's side and reports which way it went. A run starts
 * with a tap on the wallet button or with the stored payment method, then polls from the main run
 * loop until the SDK asks for a screen, shows one, or opens the wallet page. A screen ends the run
 * as finished through the shared delegate, while a wallet page is handed on to be followed with
 * that same delegate. The delegate's end callback marks the run as ended, which stops the polling.
 */
#include "ExpressCheckoutRun.h"

#include <chrono>
#include <optional>
#include <utility>

#include "HostDelegate.h"
#include "TRQMerchant/Checkout/UserInterface/TRQFendrelButton.h"
#include "TRQMerchant/Checkout/UserInterface/TRQWindow.h"
#include "TRQMerchant/Checkout/UserInterface/TRQWindowManager.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDNavigation.h"
#include "TRQMerchant/RPD/UserInterface/RecognizedCheckout/TRQRPDRecognizeCheckoutVC.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInFeatureVM.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInVC.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInVM.h"
#include "TRQMerchant/TRQMerchant.h"
#include "WalletPage.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace merchanthost {

namespace {

using namespace std::chrono_literals;

// Takes the raw number a request carries; values without a case of their own fall to the default.
const char* screenName(std::int64_t screen) {
    switch (static_cast<TRQRPDScreenType>(screen)) {
        case TRQRPDScreenType::signIn:
            return "sign-in";
        case TRQRPDScreenType::recognizedCheckout:
            return "recognized checkout";
        case TRQRPDScreenType::webCheckoutFallback:
            return "web checkout fallback";
        default:
            return "another screen";
    }
}

void printRequestedScreen(std::ostream& out, const TRQRPDRequestedScreen& requested) {
    out << "[express] the express checkout asks for screen " << requested.screen << " (" << screenName(requested.screen)
        << ")";
    std::shared_ptr<TRQRPDSignInVM> viewModel;
    // The pointer form of any_cast gives null on a mismatch instead of throwing. It matches the
    // exact stored type only, so each of the two view model pointers needs its own attempt. Other
    // parameters leave the view model null, and only the screen is printed.
    if (const auto* feature = std::any_cast<std::shared_ptr<TRQRPDSignInFeatureVM>>(&requested.params)) {
        viewModel = *feature;
    } else if (const auto* plain = std::any_cast<std::shared_ptr<TRQRPDSignInVM>>(&requested.params)) {
        viewModel = *plain;
    }
    if (viewModel) {
        out << ": sign-in flow type " << static_cast<std::int64_t>(viewModel->signInFlowType()) << ", create a PIN "
            << (viewModel->shouldCreatePin() ? "yes" : "no");
    }
    out << std::endl;
}

// The first express screen shown in the SDK window, as the flow
// coordinator would have recorded it: the built sign-in or recognized
// checkout screen at the root of the express stack.
std::optional<TRQRPDRequestedScreen> shownEntryScreen() {
    const auto window = TRQWindowManager::sharedManager().merchantSDKWindow();
    const auto stack =
        window ? std::dynamic_pointer_cast<platform::ui::NavigationController>(window->rootViewController()) : nullptr;
    // A missing window, a root that is not a navigation controller and an empty stack all count as
    // nothing shown yet.
    if (!stack || stack->viewControllers().empty()) {
        return std::nullopt;
    }
    const auto& root = stack->viewControllers().front();
    if (const auto signIn = std::dynamic_pointer_cast<TRQRPDSignInVC>(root)) {
        return TRQRPDRequestedScreen{static_cast<std::int64_t>(TRQRPDScreenType::signIn), signIn->viewModel()};
    }
    if (std::dynamic_pointer_cast<TRQRPDRecognizeCheckoutVC>(root)) {
        // Empty parameters make printRequestedScreen leave out the sign-in details.
        return TRQRPDRequestedScreen{static_cast<std::int64_t>(TRQRPDScreenType::recognizedCheckout), {}};
    }
    return std::nullopt;
}

}  // namespace

// Returns true only when the tap was taken. The button goes back through the reference even when
// the tap is refused, so a caller can tell that case from having no button at all.
bool tapWalletButton(std::ostream& out, const std::shared_ptr<HostDelegate>& delegate,
                     std::shared_ptr<TRQFendrelButton>& button) {
    button = TRQMerchant::getFendrelButton(delegate);
    if (!button) {
        return false;
    }
    // The merchant places the button in its own screen.
    if (const auto window = platform::ui::Application::shared().keyWindow()) {
        button->addButtonToview(window);
    }
    out << "[checkout] the shopper taps the wallet button" << std::endl;
    if (!button->tap()) {
        out << "[checkout] the wallet button takes no tap" << std::endl;
        return false;
    }
    return true;
}

ExpressCheckoutRun::ExpressCheckoutRun(std::ostream& out, std::string trustedCA, bool closePage,
                                       std::function<void(bool)> onEnd)
    : out_(out), trustedCA_(std::move(trustedCA)), closePage_(closePage) {
    // The flag is set before the caller's callback runs, so a poll already posted finds the run
    // ended and does nothing. The callback holds a plain this, so the run must outlive any call to
    // it.
    delegate_ = std::make_shared<HostDelegate>(out, [this, onEnd = std::move(onEnd)](bool finished) {
        ended_ = true;
        onEnd(finished);
    });
}

ExpressCheckoutRun::~ExpressCheckoutRun() = default;

void ExpressCheckoutRun::start(CheckoutKind kind) {
    // Requests left from an earlier run would otherwise end this one at its first poll.
    TRQRPDNavigation::sharedManager()->clearRequestedScreens();
    if (kind == CheckoutKind::button) {
        if (!tapWalletButton(out_, delegate_, button_)) {
            // Only a button that exists but refused the tap is ended here as not finished.
            if (button_) {
                delegate_->end(false);
            }
            return;
        }
    } else {
        out_ << "[checkout] checkout with the stored payment method" << std::endl;
        TRQMerchant::paymentMethodCheckout(delegate_);
    }
    watch();
}

// One polling step; it posts itself again until there is a result or the run has ended, with no
// time limit of its own.
void ExpressCheckoutRun::watch() {
    if (ended_) {
        return;
    }
    // Recorded requests come first, and the window is inspected only when there are none. The list
    // is a local copy, so adding the shown screen does not change the navigation's record.
    auto requested = TRQRPDNavigation::sharedManager()->requestedScreens();
    if (requested.empty()) {
        if (auto shown = shownEntryScreen()) {
            requested.push_back(std::move(*shown));
        }
    }
    if (!requested.empty()) {
        for (const auto& screen : requested) {
            printRequestedScreen(out_, screen);
        }
        delegate_->end(true);
        return;
    }
    if (walletPageShown()) {
        out_ << "[express] the express checkout falls back to the web checkout" << std::endl;
        // Polling stops here: the wallet page code receives the delegate, and no further step is
        // posted.
        followShownWalletPage(out_, trustedCA_, closePage_, delegate_);
        return;
    }
    // Posting instead of sleeping leaves the main run loop free for the checkout's own work
    // between polls. The run must still exist when the step fires.
    platform::RunLoop::main().postAfter(50ms, [this] { watch(); });
}

}  // namespace merchanthost
