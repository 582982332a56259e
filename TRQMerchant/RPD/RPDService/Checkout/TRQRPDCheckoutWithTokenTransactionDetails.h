// The transaction details of a checkout with token: the same card id, key
// list and forms as those of the checkout with password.
#pragma once

#include <memory>

#include "TRQMerchant/RPD/RPDService/Checkout/TRQRPDCheckoutWithPasswordTransactionDetails.h"

class TRQRPDCheckoutWithTokenTransactionDetails : public TRQRPDCheckoutWithPasswordTransactionDetails {
public:
    TRQRPDCheckoutWithTokenTransactionDetails() = default;

    // Only the card id: no amount and no options.
    static std::shared_ptr<TRQRPDCheckoutWithTokenTransactionDetails> initWithDictionary(
        const nlohmann::json& dictionary);

private:
    explicit TRQRPDCheckoutWithTokenTransactionDetails(Unfilled unfilled)
        : TRQRPDCheckoutWithPasswordTransactionDetails(unfilled) {}
};
