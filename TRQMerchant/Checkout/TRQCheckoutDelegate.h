// A checkout strategy: what one kind of checkout (web, express, the wallet
// button's hand-over, the stored payment method's hand-over) does with the
// merchant's request and with the result that comes back. The checkout
// controller holds exactly one and drives it.
//
// The strategy owns the merchant's delegate and the request until the
// controller's reset empties them.
//
// Thread safety: main thread only, like the controller.
#pragma once

#include <memory>

#include <nlohmann/json.hpp>

class TRQCheckoutRequest;
class TRQMerchantDelegate;

class TRQCheckoutDelegate {
public:
    virtual ~TRQCheckoutDelegate() = default;

    // Starts the checkout with the request already stored.
    virtual void handleCheckoutRequest() = 0;
    // Takes the result values of the checkout and reports success or
    // failure to the merchant's delegate.
    virtual void handleCheckoutResponse(nlohmann::json responseParameters) = 0;
    // Strategy-specific clean-up before the controller drops the strategy;
    // nothing by default.
    virtual void resetCheckout() {}

    const std::shared_ptr<TRQMerchantDelegate>& merchantDelegate() const { return merchantDelegate_; }
    void setMerchantDelegate(std::shared_ptr<TRQMerchantDelegate> delegate) { merchantDelegate_ = std::move(delegate); }
    const std::shared_ptr<TRQCheckoutRequest>& checkoutRequest() const { return checkoutRequest_; }
    void setCheckoutRequest(std::shared_ptr<TRQCheckoutRequest> request) { checkoutRequest_ = std::move(request); }

private:
    std::shared_ptr<TRQMerchantDelegate> merchantDelegate_;
    std::shared_ptr<TRQCheckoutRequest> checkoutRequest_;
};
