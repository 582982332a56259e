// The merchant host's express checkout, run once the library is initialized:
// the checkout with the payment method the merchant stored
// (paymentMethodCheckout) or a tap on the wallet button. Both hand over to
// the library's express checkout, whose choice is printed: the express
// screen it asks the flow coordinator for, or the web checkout fallback,
// which the shopper then follows to the sandbox wallet.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "WebCheckoutRun.h"

class TRQFendrelButton;

namespace merchanthost {

class HostDelegate;

// The merchant places its wallet button (kept in `button`) in the key
// window and the shopper taps it; true when the tap went in. False with no
// button when the facade gave none (the delegate has heard why), or with the
// button when it took no tap (printed to `out`).
bool tapWalletButton(std::ostream& out, const std::shared_ptr<HostDelegate>& delegate,
                     std::shared_ptr<TRQFendrelButton>& button);

class ExpressCheckoutRun {
public:
    // As WebCheckoutRun's.
    ExpressCheckoutRun(std::ostream& out, std::string trustedCA, bool closePage, std::function<void(bool)> onEnd);
    ~ExpressCheckoutRun();

    // `kind` is express or button. REQUIRES: the main thread, the library
    // initialized.
    void start(CheckoutKind kind);

private:
    // Looks every 50 ms for the express checkout's choice until the run ends.
    void watch();

    std::ostream& out_;
    std::string trustedCA_;
    bool closePage_;
    std::shared_ptr<HostDelegate> delegate_;
    std::shared_ptr<TRQFendrelButton> button_;
    bool ended_ = false;
};

}  // namespace merchanthost
