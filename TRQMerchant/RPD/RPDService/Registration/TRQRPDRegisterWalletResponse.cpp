/*
 * Reads the reply of a wallet registration. The alwaysModel rows give the nested objects a value
 * even when their keys are missing, but a reply that was only default-constructed still holds null
 * pointers there.
 */
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDRegisterWalletResponse.h"

using Reply = TRQRPDRegisterWalletResponse;

const TRQRPDKeyTable<Reply>& TRQRPDRegisterWalletResponse::keyTable() {
    // The JSON key "paymentCardsDetails" fills the field paymentCardBrandDetails.
    static const TRQRPDKeyTable<Reply> table{
        trqrpdmodel::text<Reply>("walletAccountStatus", &Reply::walletAccountStatus),
        trqrpdmodel::text<Reply>("secureToken", &Reply::secureToken),
        trqrpdmodel::alwaysModel<Reply>("walletDetails", &Reply::walletDetails),
        trqrpdmodel::alwaysModel<Reply>("paymentCardsDetails", &Reply::paymentCardBrandDetails),
        trqrpdmodel::alwaysModel<Reply>("walletServerEndpoints", &Reply::walletServerEndpoints),
        trqrpdmodel::text<Reply>("stepUpUrl", &Reply::stepUpUrl),
        trqrpdmodel::text<Reply>("pairingTransactionId", &Reply::pairingTransactionId),
    };
    return table;
}
