/*
 * Maps the typed card to and from JSON through a single key table, leaving out fields without a
 * value when writing.
 */
#include "TRQMerchant/RPD/Model/TRQRPDPaymentCard.h"

using Card = TRQRPDPaymentCard;

// Built once, on the first call, and then shared by reading, writing and getArraysOfKeys(). A new
// field therefore needs only its member and one row here.
const TRQRPDKeyTable<Card>& TRQRPDPaymentCard::keyTable() {
    static const TRQRPDKeyTable<Card> table{
        trqrpdmodel::text<Card>("accountNumber", &Card::accountNumber),
        trqrpdmodel::text<Card>("expiryMonth", &Card::expiryMonth),
        trqrpdmodel::text<Card>("expiryYear", &Card::expiryYear),
        trqrpdmodel::text<Card>("securityCode", &Card::securityCode),
        trqrpdmodel::text<Card>("postalCode", &Card::postalCode),
        trqrpdmodel::text<Card>("country", &Card::country),
        trqrpdmodel::text<Card>("cardholderName", &Card::cardholderName),
    };
    return table;
}

std::shared_ptr<Card> TRQRPDPaymentCard::initWithDictionary(const nlohmann::json& dictionary) {
    return trqrpdmodel::filled<Card>(dictionary);
}

nlohmann::json TRQRPDPaymentCard::dictionaryRepresentation() const {
    return trqrpdmodel::write(*this, keyTable(), TRQRPDDictionaryForm::Sparse);
}
