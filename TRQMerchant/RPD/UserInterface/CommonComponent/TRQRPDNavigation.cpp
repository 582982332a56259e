#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDNavigation.h"

#include <algorithm>
#include <iostream>
#include <string>

#include "TRQMerchant/Checkout/Models/TRQCheckoutRequest.h"
#include "TRQMerchant/Checkout/TRQCheckout.h"
#include "TRQMerchant/Checkout/UserInterface/TRQWindow.h"
#include "TRQMerchant/Checkout/WebCheckout/TRQWebCheckout.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInFeatureVM.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/URL.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

namespace {

constexpr std::int64_t kFirstScreen = 0;
constexpr std::int64_t kLastScreen = 12;

template <typename T>
std::shared_ptr<T> sharedOf(const std::any& params) {
    if (const auto* value = std::any_cast<std::shared_ptr<T>>(&params)) {
        return *value;
    }
    return nullptr;
}

std::shared_ptr<TRQRPDSignInVM> signInViewModelOf(const std::any& params) {
    if (auto feature = sharedOf<TRQRPDSignInFeatureVM>(params)) {
        return feature;
    }
    return sharedOf<TRQRPDSignInVM>(params);
}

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

bool runsAtOnce(std::int64_t screen) {
    const auto type = static_cast<TRQRPDScreenType>(screen);
    return type == TRQRPDScreenType::webCheckoutFallback || type == TRQRPDScreenType::recognizedCheckout ||
           type == TRQRPDScreenType::systemBrowser || type == TRQRPDScreenType::scanCard;
}

}  // namespace

const std::shared_ptr<TRQRPDNavigation>& TRQRPDNavigation::sharedManager() {
    static const auto* const manager = new std::shared_ptr<TRQRPDNavigation>(std::make_shared<TRQRPDNavigation>());
    return *manager;
}

void TRQRPDNavigation::setUpWindow(const std::shared_ptr<TRQWindow>& window) {
    TRQRPDUtils::loadCustomFonts();  // a second registration fails harmlessly
    rpdWindow_.set(window);
}

void TRQRPDNavigation::showScreen(std::int64_t screen, std::any params) {
    if (screen < kFirstScreen || screen > kLastScreen) {
        return;
    }
    if (!runsAtOnce(screen)) {
        platform::dispatchAsyncMain([self = shared_from_this(), screen, params = std::move(params)]() mutable {
            self->record(screen, std::move(params));
        });
        return;
    }
    switch (static_cast<TRQRPDScreenType>(screen)) {
        case TRQRPDScreenType::webCheckoutFallback:
            launchWebCheckoutWithVM(signInViewModelOf(params), params);
            break;
        case TRQRPDScreenType::systemBrowser:
            launchSafariWithURLString(params);
            break;
        default:
            record(screen, std::move(params));
            break;
    }
}

void TRQRPDNavigation::popToViewController(ScreenMatcher matches) {
    platform::dispatchAsyncMain([self = shared_from_this(), matches = std::move(matches)] {
        const auto navigation = self->rootNavigationController();
        if (!navigation || !matches) {
            return;
        }
        const auto stack = navigation->viewControllers();
        const auto found =
            std::find_if(stack.begin(), stack.end(), [&](const auto& screen) { return matches(*screen); });
        if (found != stack.end()) {
            navigation->popToViewController(*found, true);
        }
    });
}

void TRQRPDNavigation::popViewController() {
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

std::shared_ptr<platform::ui::NavigationController> TRQRPDNavigation::rootNavigationController() const {
    const auto window = rpdWindow();
    return window ? std::dynamic_pointer_cast<platform::ui::NavigationController>(window->rootViewController())
                  : nullptr;
}

void TRQRPDNavigation::record(std::int64_t screen, std::any params) {
    requestedScreens_.with([&](auto& screens) { screens.push_back({screen, std::move(params)}); });
}

void TRQRPDNavigation::launchWebCheckoutWithVM(const std::shared_ptr<TRQRPDSignInVM>& viewModel,
                                               const std::any& params) {
    const auto checkout = TRQMerchantSDKContext::context().checkout();
    const auto current = checkout ? checkout->checkoutStrategy() : nullptr;
    if (!current) {
        // Nothing to hand over: the request stays on record for the host to see.
        std::cerr << "TRQRPDNavigation: no current checkout to continue on the web\n";
        record(static_cast<std::int64_t>(TRQRPDScreenType::webCheckoutFallback), params);
        return;
    }
    const auto& request = current->checkoutRequest();
    if (request) {
        const auto wallet = TRQRPDServiceContext::context().wallet();
        request->walletProviderId = wallet ? wallet->name() : std::nullopt;
    }
    auto web = TRQWebCheckout::create(webCheckoutTypeFor(viewModel));
    web->setCheckoutRequest(request);
    web->setMerchantDelegate(current->merchantDelegate());
    checkout->setCheckoutStrategy(web);
    web->handleCheckoutRequest();
}

void TRQRPDNavigation::launchSafariWithURLString(const std::any& params) {
    const auto text = sharedOf<std::string>(params);
    if (!text) {
        return;
    }
    const auto url = platform::URL::fromString(*text);
    if (!url) {
        return;
    }
    platform::ui::Application::shared().openURL(*url, nlohmann::json::object(), nullptr);
}
