/*
 * Reads the reply of a card check: the status text and a wallet details object that filling
 * supplies even when absent.
 */
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDVerifyCardResponse.h"

using Reply = TRQRPDVerifyCardResponse;

const TRQRPDKeyTable<Reply>& TRQRPDVerifyCardResponse::keyTable() {
    static const TRQRPDKeyTable<Reply> table{
        trqrpdmodel::text<Reply>("status", &Reply::status),
        trqrpdmodel::alwaysModel<Reply>("walletDetails", &Reply::walletDetails),
    };
    return table;
}
