// What the wallet button's strategy and the stored payment method's strategy
// share: once their controller has validated the merchant's request they
// hand over, on the main queue, to a new express strategy in a new
// controller that becomes the SDK context's current checkout, and they can
// turn an app result into a response or an error for the merchant.
//
// The hand-over keeps this strategy's delegate and request and leaves its
// own controller as it is, so the wallet button can start again.
//
// Thread safety: main thread only; handleCheckoutRequest may run where the
// merchant calls its request callback, the hand-over itself always runs on
// the main queue.
#pragma once

#include <nlohmann/json.hpp>

#include "TRQMerchant/Checkout/TRQCheckoutDelegate.h"

class TRQExpressHandOverCheckout : public TRQCheckoutDelegate {
public:
    // Queues the hand-over on the main queue with this strategy's delegate
    // and request as they stand now.
    void checkoutWithRPD();
    // "status" "TransactionSuccess": the success report; anything else the
    // failure report.
    void handleCheckoutResponse(nlohmann::json responseParameters) override;
    // Analytics of a completed transaction, then didFinishCheckout with a
    // response of the express type.
    void handleSuccessResponse(const nlohmann::json& responseParameters);
    // Analytics of a failed transaction, then error 10009 whose description
    // is the result's "errorMessage" (none when it has none).
    void handleFailureResponse(const nlohmann::json& responseParameters);
};
