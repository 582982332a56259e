// The library's own handler of the entries the SDK context hands over once
// their guards passed: the wallet button, the checkout with the stored
// payment method (both lead into the express checkout) and the express
// add-payment-method road. The SDK context installs it unless another one
// is given.
//
// Thread safety: main thread only, as the context calls it.
#pragma once

#include <memory>

#include "TRQMerchant/Checkout/TRQCheckoutEntryHandler.h"

class TRQExpressCheckoutEntryHandler : public TRQCheckoutEntryHandler {
public:
    // A new wallet button whose strategy reports to `delegate`.
    std::shared_ptr<TRQFendrelButton> makeFendrelButton(std::shared_ptr<TRQMerchantDelegate> delegate) override;
    // A new controller around a payment-method strategy with `delegate`
    // asks for the request and only then becomes the current checkout.
    void startPaymentMethodCheckout(std::shared_ptr<TRQMerchantDelegate> delegate) override;
    // Fetches the legal-content versions (the user's registered locale,
    // else the merchant's; indicator shown). Fetched: the merchant is asked
    // for its accepted cards and checkout id, whose answer starts the
    // express sign-in, and the SDK context keeps a callback that hands the
    // screens' result to `completion`. Not fetched: `completion` hears no
    // payment method and the fetch's error.
    void addExpressPaymentMethod(std::shared_ptr<TRQMerchantDelegate> delegate,
                                 AddPaymentMethodCompletion completion) override;
};
