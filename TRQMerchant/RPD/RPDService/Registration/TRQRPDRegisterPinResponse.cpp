/*
 * Reads the single value of a PIN registration reply, "credentialId", through a one-row key table.
 */
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDRegisterPinResponse.h"

using Reply = TRQRPDRegisterPinResponse;

const TRQRPDKeyTable<Reply>& TRQRPDRegisterPinResponse::keyTable() {
    static const TRQRPDKeyTable<Reply> table{trqrpdmodel::text<Reply>("credentialId", &Reply::credentialId)};
    return table;
}
