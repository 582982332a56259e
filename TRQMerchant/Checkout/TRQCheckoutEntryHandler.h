// What the SDK context hands an entry to once its guards passed (the library
// is initialized and the feature the entry needs is switched on): the wallet
// button, the stored payment method's checkout and the express
// add-payment-method flow. Pairing and the wallet's return URL the context
// runs itself.
// The context keeps one handler for the process: the library's own
// (TRQExpressCheckoutEntryHandler) unless another one is installed.
//
// Thread safety: the context calls it on the main queue.
#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/Error.h"

class TRQFendrelButton;
class TRQMerchantDelegate;
class TRQPaymentMethod;

class TRQCheckoutEntryHandler {
public:
    using AddPaymentMethodCompletion =
        std::function<void(std::shared_ptr<TRQPaymentMethod> paymentMethod, std::optional<platform::Error> error)>;

    virtual ~TRQCheckoutEntryHandler() = default;

    // A new wallet button whose checkout reports to `delegate`; none when it
    // cannot be made.
    virtual std::shared_ptr<TRQFendrelButton> makeFendrelButton(std::shared_ptr<TRQMerchantDelegate> delegate) = 0;
    // A checkout with the payment method the delegate stored.
    virtual void startPaymentMethodCheckout(std::shared_ptr<TRQMerchantDelegate> delegate) = 0;
    // The express add-payment-method flow.
    virtual void addExpressPaymentMethod(std::shared_ptr<TRQMerchantDelegate> delegate,
                                         AddPaymentMethodCompletion completion) = 0;
};
