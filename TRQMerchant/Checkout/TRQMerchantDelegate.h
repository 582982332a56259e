// The merchant's delegate, implemented by the host app. The library asks it
// for the checkout request and the stored payment method and tells it how a
// checkout ended. Every call comes on the main queue.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "TRQMerchant/Checkout/Models/TRQCardType.h"
#include "platform/foundation/Error.h"

class TRQCheckoutRequest;
class TRQCheckoutResponse;
class TRQPaymentMethod;

class TRQMerchantDelegate {
public:
    // Takes the merchant's request; true when it was valid and the checkout
    // started, false when it was refused and didReceiveCheckoutError has
    // been sent.
    using CheckoutRequestCallback = std::function<bool(std::shared_ptr<TRQCheckoutRequest> request)>;
    // Takes the accepted card networks, then the checkout id.
    using AddPaymentMethodRequestCallback =
        std::function<void(std::set<TRQCardType> acceptedCards, std::string checkoutId)>;

    virtual ~TRQMerchantDelegate() = default;

    virtual void didGetCheckoutRequest(CheckoutRequestCallback callback) = 0;
    virtual void didFinishCheckout(std::shared_ptr<TRQCheckoutResponse> response) = 0;
    virtual void didReceiveCheckoutError(const platform::Error& error) = 0;
    // The payment method the merchant stored earlier; none by default.
    virtual std::shared_ptr<TRQPaymentMethod> loadPaymentMethod() { return nullptr; }
    virtual void didGetAddPaymentMethodRequest(AddPaymentMethodRequestCallback callback) { (void)callback; }
};
