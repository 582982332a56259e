// What the wallet's checkout requests take from the merchant's running
// checkout request (that of the current checkout controller's strategy):
// the cart id, the amount's currency code, total and currency number, and
// whether 3-D Secure is to be suppressed. All empty (and no suppression)
// when no checkout or request is running.
//
// Thread safety: read() may be called from any thread the SDK context may
// be read from; the values are a copy.
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Decimal.h"

struct TRQRPDCheckoutRequestValues {
    // The running request's values now.
    static TRQRPDCheckoutRequestValues read();

    bool hasRequest = false;
    std::optional<std::string> cartId;
    std::optional<std::string> currencyCode;
    std::optional<platform::Decimal> total;
    std::optional<std::string> currencyNumber;
    bool suppress3DS = false;
};
