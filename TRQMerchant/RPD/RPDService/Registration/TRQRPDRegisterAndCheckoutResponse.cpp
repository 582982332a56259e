/*
 * Reads the reply of a registration with checkout and supplies the key table shared by filling,
 * the key list and the sparse dictionary. The nested objects use plain model rows, so one that the
 * reply leaves out stays null and must be checked before use.
 */
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDRegisterAndCheckoutResponse.h"

using Reply = TRQRPDRegisterAndCheckoutResponse;

const TRQRPDKeyTable<Reply>& TRQRPDRegisterAndCheckoutResponse::keyTable() {
    static const TRQRPDKeyTable<Reply> table{
        trqrpdmodel::text<Reply>("pairingTransactionId", &Reply::pairingTransactionId),
        trqrpdmodel::text<Reply>("walletAccountStatus", &Reply::walletAccountStatus),
        trqrpdmodel::text<Reply>("transactionId", &Reply::transactionId),
        trqrpdmodel::text<Reply>("checkoutResourceUrl", &Reply::checkoutResourceUrl),
        trqrpdmodel::model<Reply>("walletDetails", &Reply::walletDetails),
        trqrpdmodel::model<Reply>("paymentCardsDetails", &Reply::paymentCardsDetails),
        trqrpdmodel::model<Reply>("walletServerEndpoints", &Reply::walletServerEndpoints),
        trqrpdmodel::text<Reply>("stepUpUrl", &Reply::stepUpUrl),
        trqrpdmodel::model<Reply>("rpdBiometricResponse", &Reply::rpdBiometricResponse),
    };
    return table;
}

std::shared_ptr<Reply> TRQRPDRegisterAndCheckoutResponse::initWithDictionary(const nlohmann::json& dictionary) {
    auto reply = std::make_shared<Reply>();
    // The constructor has already made empty wallet details. Absent values are skipped while
    // filling, so without this reset a reply lacking "walletDetails" would still appear to have
    // them.
    reply->walletDetails.reset();
    trqrpdmodel::fill(*reply, dictionary, keyTable(), TRQRPDAbsentValue::Skips);
    return reply;
}
