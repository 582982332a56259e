/*
 * Copies the merchant's running checkout request into plain values by walking from the SDK context
 * to the checkout, its strategy and the strategy's request; a missing link anywhere returns the
 * default values.
 */
#include "TRQMerchant/RPD/UserInterface/RecognizedCheckout/TRQRPDCheckoutRequestValues.h"

#include "TRQMerchant/Checkout/Models/TRQCheckoutRequest.h"
#include "TRQMerchant/Checkout/TRQCheckout.h"
#include "TRQMerchant/Checkout/TRQCheckoutDelegate.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"

TRQRPDCheckoutRequestValues TRQRPDCheckoutRequestValues::read() {
    TRQRPDCheckoutRequestValues values;
    const auto checkout = TRQMerchantSDKContext::context().checkout();
    const auto strategy = checkout ? checkout->checkoutStrategy() : nullptr;
    const auto request = strategy ? strategy->checkoutRequest() : nullptr;
    if (!request) {
        return values;
    }
    values.hasRequest = true;
    values.cartId = request->cartId;
    // A request without an amount still sets hasRequest and the cart id, while both currency
    // fields and the total stay empty.
    if (request->amount) {
        values.currencyCode = request->amount->currencyCode();
        values.total = request->amount->total();
        values.currencyNumber = request->amount->currencyNumber();
    }
    values.suppress3DS = request->suppress3DS;
    return values;
}
