// What a merchant app implements: the request for the checkout, the payment
// method it stored earlier, the cards it takes when it adds the wallet as a
// payment method, and the two ends of a checkout. Prints each call.
#pragma once

#include <functional>
#include <memory>
#include <ostream>

#include "TRQMerchant/Checkout/TRQMerchantDelegate.h"

namespace merchanthost {

class HostDelegate : public TRQMerchantDelegate {
public:
    // `onEnd` hears, once, whether the checkout finished (true) or failed.
    HostDelegate(std::ostream& out, std::function<void(bool)> onEnd);

    void didGetCheckoutRequest(CheckoutRequestCallback callback) override;
    void didFinishCheckout(std::shared_ptr<TRQCheckoutResponse> response) override;
    void didReceiveCheckoutError(const platform::Error& error) override;
    // The wallet, as the library handed it when it was added earlier.
    std::shared_ptr<TRQPaymentMethod> loadPaymentMethod() override;
    // Brevant and tesmo cards, the checkout id "sandbox-checkout".
    void didGetAddPaymentMethodRequest(AddPaymentMethodRequestCallback callback) override;

    // The run's end; later calls do nothing.
    void end(bool finished);

private:
    std::ostream& out_;
    std::function<void(bool)> onEnd_;
};

}  // namespace merchanthost
