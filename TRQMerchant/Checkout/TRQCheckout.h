// The checkout controller: one object per checkout holding exactly one
// strategy. It asks the merchant's delegate for the request, validates it,
// starts the strategy, routes the result that comes back (a classified
// wallet return URL or the express screens' result values) to the strategy
// or to the merchant's error callback, and then resets: the strategy's own
// clean-up, request and delegate dropped, strategy dropped, SDK window
// resigned, crash capture stopped. The controller itself stays the SDK
// context's current checkout, without a strategy.
//
// Thread safety: main thread only (results arrive on the main queue; the
// request callback runs where the merchant calls it and must be the main
// thread for the web strategy, which presents at once).
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/foundation/Error.h"

class TRQCheckoutDelegate;
class TRQCheckoutRequest;
class TRQCheckoutResponseHandler;
class TRQPaymentMethod;

class TRQCheckout : public std::enable_shared_from_this<TRQCheckout> {
public:
    using PaymentMethodResult =
        std::function<void(std::shared_ptr<TRQPaymentMethod> paymentMethod, std::optional<platform::Error> error)>;
    using ErrorPlace = std::optional<platform::Error>*;

    // A controller owning `strategy`.
    static std::shared_ptr<TRQCheckout> initWithCheckoutType(std::shared_ptr<TRQCheckoutDelegate> strategy);
    explicit TRQCheckout(std::shared_ptr<TRQCheckoutDelegate> strategy) : checkoutStrategy_(std::move(strategy)) {}
    // A controller owning a new wallet-button strategy.
    TRQCheckout();

    // Sends didGetCheckoutRequest to the strategy's merchant delegate with a
    // callback that keeps this controller alive. Each call of the callback
    // validates its request: valid, the request is stored in the strategy,
    // the strategy starts and the callback answers true; invalid, the
    // merchant hears the error and it answers false (no reset). Nothing
    // happens without a strategy or delegate.
    void handleCheckoutRequest();

    // Absent: error 10000 for "PaymentRequest". With a web strategy the
    // rules of its web checkout type, otherwise the payment data rules; the
    // first failing rule's error goes to `error` when given.
    bool validatePaymentRequest(const std::shared_ptr<TRQCheckoutRequest>& request, ErrorPlace error) const;
    static platform::Error paymentRequestNullValidationError();

    // Without a handler the parameters go to the strategy. With one, by its
    // kind: none, nothing happens; app result, cart-id check then the
    // strategy; web result, a web strategy (installed when another kind is
    // active) then the strategy; error, error 10009 with the wallet's
    // message. Every path but "none" ends with a reset.
    void handleCheckoutResponse(const std::shared_ptr<TRQCheckoutResponseHandler>& responseHandler,
                                std::optional<nlohmann::json> responseParameters);
    void handleAppCheckoutResponse(nlohmann::json responseParameters);
    void handleWebCheckoutResponse(nlohmann::json responseParameters);
    void handleCheckoutResponseError(const nlohmann::json& responseParameters);
    void handleCartIDMismatchError(const nlohmann::json& responseParameters);
    // Error 10000 for "selectedPaymentMethodId" to selectedPaymentMethodResult,
    // which is then emptied.
    void handlePaymentMethodSelectionError();
    // The strategy's handleCheckoutResponse, then resetCheckout.
    void callStrategyHandleResponse(nlohmann::json responseParameters);
    // didReceiveCheckoutError to the strategy's merchant delegate.
    void callTransactionFailureDelegate(const platform::Error& error);
    void resetCheckout();
    // The shopper left the express screens: the SDK context's current
    // controller gets a new express strategy with this controller's
    // merchant delegate and no request, and the SDK window resigns. The old
    // strategy is not reset, crash capture goes on and the merchant hears
    // nothing.
    void refreshCheckout();

    const std::shared_ptr<TRQCheckoutDelegate>& checkoutStrategy() const { return checkoutStrategy_; }
    void setCheckoutStrategy(std::shared_ptr<TRQCheckoutDelegate> strategy) { checkoutStrategy_ = std::move(strategy); }
    const PaymentMethodResult& selectedPaymentMethodResult() const { return selectedPaymentMethodResult_; }
    void setSelectedPaymentMethodResult(PaymentMethodResult result) {
        selectedPaymentMethodResult_ = std::move(result);
    }

private:
    std::shared_ptr<TRQCheckoutDelegate> checkoutStrategy_;
    PaymentMethodResult selectedPaymentMethodResult_;
};
