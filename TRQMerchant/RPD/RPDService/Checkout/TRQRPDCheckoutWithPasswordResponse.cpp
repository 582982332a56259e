/*
 * Maps the checkout reply to and from JSON by one key table, then narrows the written form to the
 * checkout result. Cards and legal documents are therefore read from a reply but not written back.
 */
#include "TRQMerchant/RPD/RPDService/Checkout/TRQRPDCheckoutWithPasswordResponse.h"

using Reply = TRQRPDCheckoutWithPasswordResponse;

namespace {

// These two keys are named because the table and the erasing below must agree; a differing
// spelling would let the cards or documents slip into the written form.
constexpr const char* kPaymentCardsDetailsKey = "paymentCardsDetails";
constexpr const char* kLegalDocKey = "legalDoc";

}  // namespace

const TRQRPDKeyTable<Reply>& TRQRPDCheckoutWithPasswordResponse::keyTable() {
    static const TRQRPDKeyTable<Reply> table{
        trqrpdmodel::text<Reply>("transactionId", &Reply::transactionId),
        trqrpdmodel::text<Reply>("checkoutResourceUrl", &Reply::checkoutResourceUrl),
        trqrpdmodel::text<Reply>("stepUpUrl", &Reply::stepUpUrl),
        trqrpdmodel::flag<Reply>("stepupPending", &Reply::stepupPending),
        trqrpdmodel::models<Reply>(kPaymentCardsDetailsKey, &Reply::paymentCardsDetails),
        trqrpdmodel::models<Reply>(kLegalDocKey, &Reply::legalDoc),
        trqrpdmodel::text<Reply>("pairingTransactionId", &Reply::pairingTransactionId),
        trqrpdmodel::model<Reply>("rpdBiometricResponse", &Reply::rpdBiometricResponse),
        trqrpdmodel::model<Reply>("agreementVersionData", &Reply::agreementVersionData),
        trqrpdmodel::text<Reply>("secureToken", &Reply::secureToken),
    };
    return table;
}

nlohmann::json TRQRPDCheckoutWithPasswordResponse::dictionaryRepresentation() const {
    // Because of the two removals after it, a reply rebuilt from this dictionary has no cards and
    // no legal documents, even when this object holds them.
    nlohmann::json dictionary = trqrpdmodel::write(*this, keyTable(), TRQRPDDictionaryForm::Sparse);
    // The checkout result, not the wallet's contents.
    dictionary.erase(kPaymentCardsDetailsKey);
    // Erasing a key that is not there does nothing, so replies without these lists need no test.
    dictionary.erase(kLegalDocKey);
    return dictionary;
}
