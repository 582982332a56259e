/*
 * Ties the keys of the checkout reply to its fields, in the one table from which the class both
 * lists its keys and writes its dictionary.
 */
#include "TRQMerchant/RPD/RPDService/Checkout/TRQRPDCheckoutWithTokenResponse.h"

using Reply = TRQRPDCheckoutWithTokenResponse;

const TRQRPDKeyTable<Reply>& TRQRPDCheckoutWithTokenResponse::keyTable() {
    // Built on the first call, once even when several threads arrive together.
    static const TRQRPDKeyTable<Reply> table{
        trqrpdmodel::text<Reply>("transactionId", &Reply::transactionId),
        trqrpdmodel::text<Reply>("checkoutResourceUrl", &Reply::checkoutResourceUrl),
        trqrpdmodel::text<Reply>("pairingTransactionId", &Reply::pairingTransactionId),
        trqrpdmodel::flag<Reply>("stepupPending", &Reply::stepupPending),
        trqrpdmodel::text<Reply>("stepUpUrl", &Reply::stepUpUrl),
        trqrpdmodel::model<Reply>("rpdBiometricResponse", &Reply::rpdBiometricResponse),
    };
    return table;
}
