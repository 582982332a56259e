/*
 * Puts the process-wide state that the checkout tests depend on into a known form and undoes it
 * afterwards. The constructor saves the old bundle and locale provider, clears any SDK window, and
 * installs a host window, bundle and configuration; the destructor takes these down again. The
 * helpers act as the outside world: the delegate answers requests, and deliverReturnURL() feeds a
 * URL back into a checkout.
 */
#include "tests/TRQMerchant/Checkout/CheckoutFixture.h"

#include "TRQMerchant/Checkout/TRQCheckout.h"
#include "TRQMerchant/Checkout/TRQCheckoutResponseHandler.h"
#include "TRQMerchant/Checkout/UserInterface/TRQWindow.h"
#include "TRQMerchant/Checkout/UserInterface/TRQWindowManager.h"
#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRVCore/EnvironmentConfigurations/TRVEnvironmentConfiguration.h"
#include "TRVCore/Internationalization/TRVLocaleProvider.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/SafariViewController.h"
#include "platform/ui/Window.h"
#include "tests/support/TempDirectory.h"

namespace trqtest {

void RecordingMerchantDelegate::didGetCheckoutRequest(CheckoutRequestCallback requestCallback) {
    ++requestsAsked;
    if (supply) {
        // The callback runs right here, so the checkout handles the request before this method
        // returns. Its answer is recorded, and `callback` stays untouched.
        answers.push_back(requestCallback(supply()));
        return;
    }
    callback = std::move(requestCallback);
}

void deliverReturnURL(TRQCheckout& checkout, const std::string& url) {
    const auto handler = std::make_shared<TRQCheckoutResponseHandler>(url);
    // The result is dropped, as the call is made for the classification it leaves in the handler.
    handler->isFendrelRequest();
    checkout.handleCheckoutResponse(handler, std::nullopt);
    platform::RunLoop::main().drain();
}

std::shared_ptr<platform::ui::SafariViewController> shownWalletPage() {
    const auto window = TRQWindowManager::sharedManager().merchantSDKWindow();
    const auto root = window ? window->rootViewController() : nullptr;
    // Each step may be null, and the cast gives null for that as well as for a presented
    // controller of another kind.
    return std::dynamic_pointer_cast<platform::ui::SafariViewController>(root ? root->presentedViewController()
                                                                              : nullptr);
}

namespace {

// Draining completes the work that resigning leaves on the main queue before the caller goes on.
void dropSDKWindow() {
    TRQWindowManager::sharedManager().resignMerchantSDKKeyWindow();
    platform::RunLoop::main().drain();
}

}  // namespace

// The old values are read in the initialisers, before the body replaces them.
CheckoutTest::CheckoutTest()
    : previousBundle_(platform::Bundle::libraryBundle()),
      previousProvider_(TRQMerchantSDKContext::context().localeProvider()) {
    // A window left by an earlier test goes before the application state is reset.
    dropSDKWindow();
    platform::ui::Application::shared().resetForTesting();
    hostWindow_ = platform::ui::Window::create();
    hostWindow_->makeKeyAndVisible();

    auto bundle = platform::Bundle::atPath(testsupport::resourceBundlePath());
    platform::Bundle::setLibraryBundle(bundle);
    TRVEnvironmentConfiguration::sharedInstance().setFrameworkBundle(bundle);

    auto& context = TRQMerchantSDKContext::context();
    context.setLocaleProvider(std::make_shared<TRVLocaleProvider>());
    configuration_ = std::make_shared<TRQConfiguration>();
    configuration_->setMerchantName("Sandbox Merchant");
    configuration_->setLocale(platform::Locale("en_US"));
    configuration_->setMerchantUserId(kMerchantUserId);
    configuration_->setExpressCheckoutEnabled(true);
    context.setConfiguration(configuration_);
    context.setSdkInitializationState(TRQSDKInitializationState::Initialized);
}

CheckoutTest::~CheckoutTest() {
    // The window is dropped while the bundle, provider and configuration it may use are still in
    // place.
    dropSDKWindow();
    auto& context = TRQMerchantSDKContext::context();
    context.setCheckout(nullptr);
    context.setConfiguration(nullptr);
    context.setSdkInitializationState(TRQSDKInitializationState::NotStarted);
    context.setLocaleProvider(previousProvider_);
    platform::Bundle::setLibraryBundle(previousBundle_);
    TRVEnvironmentConfiguration::sharedInstance().setFrameworkBundle(previousBundle_);
    hostWindow_.reset();
    platform::RunLoop::main().drain();
}

std::shared_ptr<TRQCheckoutRequest> CheckoutTest::validRequest() {
    auto request = std::make_shared<TRQCheckoutRequest>();
    request->amount = std::make_shared<TRQAmount>();
    // Made from text, so the total is exactly 25.40.
    request->amount->setTotal(platform::Decimal::fromString("25.40"));
    request->amount->setCurrencyCode("USD");
    request->allowedCardTypes = std::set<TRQCardType>{TRQCardType(0), TRQCardType(1)};
    request->cartId = "cart-1";
    request->checkoutId = "checkout-1";
    return request;
}

bool CheckoutTest::sdkWindowIsKey() {
    const auto window = TRQWindowManager::sharedManager().merchantSDKWindow();
    return window && window->isKeyWindow();
}

}  // namespace trqtest
