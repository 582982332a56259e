#include "WebCheckoutRun.h"

#include <utility>

#include "platform/foundation/Decimal.h"
#include "platform/foundation/URL.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "platform/ui/SafariViewController.h"
#include "platform/ui/ViewController.h"
#include "sandbox/WalletBrowser.h"
#include "TRQMerchant/Checkout/Models/TRQCheckoutRequest.h"
#include "TRQMerchant/Checkout/Models/TRQCheckoutResponse.h"
#include "TRQMerchant/Checkout/TRQMerchantDelegate.h"
#include "TRQMerchant/TRQMerchant.h"

namespace merchanthost {

// What a merchant app implements: the request for the checkout and the two
// ends of it.
class HostDelegate : public TRQMerchantDelegate {
public:
    HostDelegate(std::ostream& out, std::function<void(bool)> onEnd) : out_(out), onEnd_(std::move(onEnd)) {}

    void didGetCheckoutRequest(CheckoutRequestCallback callback) override {
        auto request = std::make_shared<TRQCheckoutRequest>();
        request->amount = std::make_shared<TRQAmount>();
        request->amount->setTotal(platform::Decimal::fromString("25.40"));
        request->amount->setCurrencyCode("USD");
        request->allowedCardTypes = std::set<TRQCardType>{TRQCardType(0), TRQCardType(1)};
        request->cartId = "cart-1001";
        request->checkoutId = "sandbox-checkout";
        out_ << "[checkout] request: cart " << *request->cartId << ", 25.40 USD, checkout id "
             << *request->checkoutId << std::endl;
        out_ << "[checkout] request " << (callback(request) ? "accepted" : "refused") << std::endl;
    }

    void didFinishCheckout(std::shared_ptr<TRQCheckoutResponse> response) override {
        out_ << "[checkout] finished: " << response->description() << std::endl;
        end(true);
    }

    void didReceiveCheckoutError(const platform::Error& error) override {
        out_ << "[checkout] error " << error.domain() << " " << error.code() << " \"" << error.localizedDescription()
             << "\"" << std::endl;
        end(false);
    }

    // The run's end; later calls do nothing.
    void end(bool finished) {
        if (onEnd_) {
            std::exchange(onEnd_, nullptr)(finished);
        }
    }

private:
    std::ostream& out_;
    std::function<void(bool)> onEnd_;
};

WebCheckoutRun::WebCheckoutRun(std::ostream& out, std::string trustedCA, bool closePage,
                               std::function<void(bool)> onEnd)
    : out_(out),
      trustedCA_(std::move(trustedCA)),
      closePage_(closePage),
      delegate_(std::make_shared<HostDelegate>(out, std::move(onEnd))) {}

WebCheckoutRun::~WebCheckoutRun() = default;

void WebCheckoutRun::start(CheckoutKind kind) {
    const bool withCheckout = kind == CheckoutKind::pairingWithCheckout;
    out_ << "[checkout] " << (withCheckout ? "pairing with checkout" : "pairing only") << std::endl;
    TRQMerchant::pairingWithCheckout(withCheckout, delegate_);
    followShownPage();
}

void WebCheckoutRun::followShownPage() {
    // The page the library presented in its Safari view, in the window it
    // made key to show it.
    const auto window = platform::ui::Application::shared().keyWindow();
    const auto root = window ? window->rootViewController() : nullptr;
    const auto page =
        std::dynamic_pointer_cast<platform::ui::SafariViewController>(root ? root->presentedViewController() : nullptr);
    if (!page) {
        return;  // refused before any page: the delegate has heard why
    }
    out_ << "[checkout] wallet page: " << page->url().absoluteString() << std::endl;
    if (closePage_) {
        out_ << "[checkout] the shopper closes the page" << std::endl;
        page->tapDone();
        return;
    }
    sandbox::WalletBrowser browser(trustedCA_);
    const auto returnURL = browser.open(page->url().absoluteString());
    if (!returnURL) {
        out_ << "[checkout] the wallet page answered " << browser.lastStatus() << " without sending the shopper back"
             << std::endl;
        delegate_->end(false);
        return;
    }
    out_ << "[checkout] return URL: " << *returnURL << std::endl;
    const bool walletsURL = TRQMerchant::handleFendrelResponse(platform::URL::fromString(*returnURL), delegate_);
    out_ << "[checkout] the library " << (walletsURL ? "takes" : "does not take") << " the return URL" << std::endl;
    if (!walletsURL) {
        delegate_->end(false);
    }
}

}  // namespace merchanthost
