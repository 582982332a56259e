/*
 * Ties the card list and the checkout address to their JSON names for the header's writing and
 * key-listing methods.
 */
#include "TRQMerchant/RPD/RPDService/OTP/TRQRPDVerifyOTPResponse.h"

using Reply = TRQRPDVerifyOTPResponse;

const TRQRPDKeyTable<Reply>& TRQRPDVerifyOTPResponse::keyTable() {
    static const TRQRPDKeyTable<Reply> table{
        trqrpdmodel::models<Reply>("paymentCardsDetails", &Reply::paymentCardsDetails),
        trqrpdmodel::text<Reply>("checkoutUrl", &Reply::checkoutUrl),
    };
    return table;
}
