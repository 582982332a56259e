// The strategy of a checkout with the payment method the merchant stored:
// the SDK context installs it once the stored payment method passed its
// check, and once the merchant's request is validated it hands over to the
// express strategy.
//
// Thread safety: main thread only.
#pragma once

#include "TRQMerchant/Checkout/ExpressHandOver/TRQExpressHandOverCheckout.h"

class TRQPaymentMethodCheckout : public TRQExpressHandOverCheckout {
public:
    // Always the hand-over.
    void handleCheckoutRequest() override { checkoutWithRPD(); }
};
