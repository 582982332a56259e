/*
 * Gives the sign-in reply its key table and lets derived replies reuse the entries one by one, so
 * a key's field binding is written once whatever order a derived table lists.
 */
#include "TRQMerchant/RPD/RPDService/SignIn/TRQRPDSignInWalletResponse.h"

#include <algorithm>

using Reply = TRQRPDSignInWalletResponse;

const TRQRPDKeyTable<Reply>& TRQRPDSignInWalletResponse::keyTable() {
    static const TRQRPDKeyTable<Reply> table{
        trqrpdmodel::models<Reply>("paymentCardsDetails", &Reply::paymentCardsDetails),
        trqrpdmodel::model<Reply>("agreementVersionData", &Reply::agreementVersionData),
        trqrpdmodel::model<Reply>("stepUp", &Reply::stepUp),
        trqrpdmodel::models<Reply>("legalDoc", &Reply::legalDoc),
        trqrpdmodel::text<Reply>("secureToken", &Reply::secureToken),
        trqrpdmodel::text<Reply>("walletId", &Reply::walletId),
        trqrpdmodel::model<Reply>("walletServerEndpoints", &Reply::walletServerEndpoints),
    };
    return table;
}

const TRQRPDModelKey<Reply>& TRQRPDSignInWalletResponse::entry(std::string_view key) {
    const auto& table = keyTable();
    // The key must be one of the table's, as the found position is dereferenced directly. The
    // reference stays valid because the table is static.
    return *std::find_if(table.begin(), table.end(), [key](const auto& candidate) { return candidate.key == key; });
}
