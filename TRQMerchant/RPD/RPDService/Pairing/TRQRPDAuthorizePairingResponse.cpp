/*
 * Maps the reply's single member, the transaction id, under the key constant that the
 * initialize-pairing reply also reads.
 */
#include "TRQMerchant/RPD/RPDService/Pairing/TRQRPDAuthorizePairingResponse.h"

#include "TRQMerchant/RPD/Constants/TRQRPDServiceConstants.h"

using Reply = TRQRPDAuthorizePairingResponse;

const TRQRPDKeyTable<Reply>& TRQRPDAuthorizePairingResponse::keyTable() {
    static const TRQRPDKeyTable<Reply> table{trqrpdmodel::text<Reply>(kPairingTxnId, &Reply::pairingTransactionId)};
    return table;
}
