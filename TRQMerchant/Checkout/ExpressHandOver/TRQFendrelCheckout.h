// The strategy of the wallet button's own checkout controller: once the
// merchant's request is validated it hands over to the express strategy.
// Only the wallet button's type (101) starts a checkout.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>

#include "TRQMerchant/Checkout/ExpressHandOver/TRQExpressHandOverCheckout.h"

inline constexpr std::int64_t kTRQFendrelCheckoutButtonType = 101;

class TRQFendrelCheckout : public TRQExpressHandOverCheckout {
public:
    // With the button type 101.
    TRQFendrelCheckout() = default;

    // The hand-over when the button type is 101; otherwise nothing.
    void handleCheckoutRequest() override;

    std::int64_t checkoutButtonType() const { return checkoutButtonType_; }
    void setCheckoutButtonType(std::int64_t type) { checkoutButtonType_ = type; }

private:
    std::int64_t checkoutButtonType_ = kTRQFendrelCheckoutButtonType;
};
