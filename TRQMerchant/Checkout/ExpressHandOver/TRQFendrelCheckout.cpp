/*
 * Passes the checkout request on to the shared express hand-over, provided the button type
 * matches.
 */
#include "TRQMerchant/Checkout/ExpressHandOver/TRQFendrelCheckout.h"

void TRQFendrelCheckout::handleCheckoutRequest() {
    if (checkoutButtonType_ == kTRQFendrelCheckoutButtonType) {
        checkoutWithRPD();
    }
}
