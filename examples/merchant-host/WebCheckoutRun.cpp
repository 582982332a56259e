/*
 * Joins the two halves of a web checkout around one delegate: the library is asked to pair with
 * it, then the shopper's side acts on the page with the same delegate, so both report to one
 * `onEnd`.
 */
#include "WebCheckoutRun.h"

#include <utility>

#include "HostDelegate.h"
#include "TRQMerchant/TRQMerchant.h"
#include "WalletPage.h"

namespace merchanthost {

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
    // Runs right after the pairing call returns, so a page not shown by then is not followed.
    followShownWalletPage(out_, trustedCA_, closePage_, delegate_);
}

}  // namespace merchanthost
