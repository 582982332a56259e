/*
 * Builds token checkout details from a dictionary, starting from the unfilled state.
 */
#include "TRQMerchant/RPD/RPDService/Checkout/TRQRPDCheckoutWithTokenTransactionDetails.h"

std::shared_ptr<TRQRPDCheckoutWithTokenTransactionDetails>
TRQRPDCheckoutWithTokenTransactionDetails::initWithDictionary(const nlohmann::json& dictionary) {
    std::shared_ptr<TRQRPDCheckoutWithTokenTransactionDetails> details(
        new TRQRPDCheckoutWithTokenTransactionDetails(Unfilled{}));
    // The base class is named explicitly because the inherited table describes its members.
    trqrpdmodel::fill<TRQRPDCheckoutWithPasswordTransactionDetails>(*details, dictionary, keyTable());
    return details;
}
