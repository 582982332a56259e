/*
 * Adds a card id to the general transaction details, with a key table of its own for filling and
 * the base class's form for writing.
 */
#include "TRQMerchant/RPD/RPDService/Checkout/TRQRPDCheckoutWithPasswordTransactionDetails.h"

using Details = TRQRPDCheckoutWithPasswordTransactionDetails;

const TRQRPDKeyTable<Details>& TRQRPDCheckoutWithPasswordTransactionDetails::keyTable() {
    static const TRQRPDKeyTable<Details> table{trqrpdmodel::text<Details>("cardId", &Details::cardId)};
    return table;
}

std::shared_ptr<Details> TRQRPDCheckoutWithPasswordTransactionDetails::initWithDictionary(
    const nlohmann::json& dictionary) {
    // The Unfilled constructor is protected, which std::make_shared can't reach, hence the plain
    // new inside a member.
    std::shared_ptr<Details> details(new Details(Unfilled{}));
    trqrpdmodel::fill(*details, dictionary, keyTable());
    return details;
}

nlohmann::json TRQRPDCheckoutWithPasswordTransactionDetails::dictionaryRepresentation() const {
    // The base form supplies the rest of the entries, since this class's table knows only the card
    // id.
    nlohmann::json dictionary = TRQRPDTransactionDetails::dictionaryRepresentation();
    trqrpdmodel::setOrRemove(dictionary, "cardId", cardId);
    return dictionary;
}
