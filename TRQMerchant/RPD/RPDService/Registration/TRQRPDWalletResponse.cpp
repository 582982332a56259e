/*
 * Maps the wallet details of a card check to their JSON keys, for reading and for writing back.
 * Absent values are skipped when filling, so passwordPolicy stays null when the reply has no
 * policy.
 */
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDWalletResponse.h"

using Reply = TRQRPDWalletResponse;

const TRQRPDKeyTable<Reply>& TRQRPDWalletResponse::keyTable() {
    // The key "description" is held in brandDescription, and "passwordPolicyDetails" in
    // passwordPolicy.
    static const TRQRPDKeyTable<Reply> table{
        trqrpdmodel::text<Reply>("walletId", &Reply::walletId),
        trqrpdmodel::text<Reply>("termsAndConditionsUrl", &Reply::termsAndConditionsUrl),
        trqrpdmodel::text<Reply>("privacyPolicyUrl", &Reply::privacyPolicyUrl),
        trqrpdmodel::model<Reply>("passwordPolicyDetails", &Reply::passwordPolicy),
        trqrpdmodel::text<Reply>("cardVerificationStatus", &Reply::cardVerificationStatus),
        trqrpdmodel::text<Reply>("walletName", &Reply::walletName),
        trqrpdmodel::text<Reply>("logoUrl", &Reply::logoUrl),
        trqrpdmodel::text<Reply>("description", &Reply::brandDescription),
    };
    return table;
}
