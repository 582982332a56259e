/*
 * Lists the sign-in reply's entries in the PIN reply's own order and fills through them; the
 * bindings themselves stay in the base class.
 */
#include "TRQMerchant/RPD/RPDService/SignIn/TRQRPDSignInWithPinResponse.h"

const TRQRPDKeyTable<TRQRPDSignInWalletResponse>& TRQRPDSignInWithPinResponse::keyTable() {
    static const TRQRPDKeyTable<TRQRPDSignInWalletResponse> table{
        entry("paymentCardsDetails"),  entry("stepUp"),   entry("legalDoc"),
        entry("secureToken"),          entry("walletId"), entry("walletServerEndpoints"),
        entry("agreementVersionData"),
    };
    return table;
}

std::shared_ptr<TRQRPDSignInWithPinResponse> TRQRPDSignInWithPinResponse::initWithDictionary(
    const nlohmann::json& dictionary) {
    auto reply = std::make_shared<TRQRPDSignInWithPinResponse>();
    // The base type is named because the table's entries are typed for it.
    trqrpdmodel::fill<TRQRPDSignInWalletResponse>(*reply, dictionary, keyTable(), TRQRPDAbsentValue::Skips);
    return reply;
}
