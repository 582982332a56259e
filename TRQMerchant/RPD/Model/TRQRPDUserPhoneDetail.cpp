/*
 * Binds the two phone fields to their dictionary keys in one table, from which the key list and
 * the full-form dictionary both come.
 */
#include "TRQMerchant/RPD/Model/TRQRPDUserPhoneDetail.h"

using Phone = TRQRPDUserPhoneDetail;

const TRQRPDKeyTable<Phone>& TRQRPDUserPhoneDetail::keyTable() {
    // Built once, on the first call; later callers share it.
    static const TRQRPDKeyTable<Phone> table{
        trqrpdmodel::text<Phone>("countryCode", &Phone::countryCode),
        trqrpdmodel::text<Phone>("phoneNumber", &Phone::phoneNumber),
    };
    return table;
}

std::shared_ptr<Phone> TRQRPDUserPhoneDetail::initWithDictionary(const nlohmann::json& dictionary) {
    return trqrpdmodel::filled<Phone>(dictionary);
}

nlohmann::json TRQRPDUserPhoneDetail::dictionaryRepresentation() const {
    return trqrpdmodel::write(*this, keyTable(), TRQRPDDictionaryForm::Full);
}
