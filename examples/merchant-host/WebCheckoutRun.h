// The merchant host's web checkout, run once the library is initialized:
// pairing (with checkout or not) through the facade, the merchant's request
// supplied from the delegate, the shopper's in-app browser following the
// wallet page to the sandbox (or closing it with Done), and the return URL
// handed back to the library. Prints every step and the outcome.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "platform/foundation/Error.h"

namespace merchanthost {

// The web roads run here; express and button run in ExpressCheckoutRun.h.
enum class CheckoutKind { none, pairing, pairingWithCheckout, express, button };

class HostDelegate;

class WebCheckoutRun {
public:
    // `trustedCA`: the PEM of the CA the shopper's browser trusts (the
    // sandbox's own). `closePage`: the shopper closes the page with Done
    // instead of finishing in the wallet. `onEnd` hears whether the merchant
    // received a checkout response (true) or an error.
    WebCheckoutRun(std::ostream& out, std::string trustedCA, bool closePage, std::function<void(bool)> onEnd);
    ~WebCheckoutRun();

    // REQUIRES: the main thread, the library initialized.
    void start(CheckoutKind kind);

private:
    std::ostream& out_;
    std::string trustedCA_;
    bool closePage_;
    std::shared_ptr<HostDelegate> delegate_;
};

}  // namespace merchanthost
