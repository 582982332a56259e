/*
 * Reads and writes a set of optional text fields through one key table. Filling starts from a new
 * object, and writing drops absent and empty fields.
 */
#include "TRQMerchant/RPD/Model/TRQRPDAuthenticationOptions.h"

using Options = TRQRPDAuthenticationOptions;

const TRQRPDKeyTable<Options>& TRQRPDAuthenticationOptions::keyTable() {
    // Built once, on the first call, and then shared; its order is also the order of
    // getArraysOfKeys().
    static const TRQRPDKeyTable<Options> table{
        trqrpdmodel::text<Options>("authenticationMethod", &Options::authenticationMethod),
        trqrpdmodel::text<Options>("cardEnrollmentMethod", &Options::cardEnrollmentMethod),
        trqrpdmodel::text<Options>("cavv", &Options::cavv),
        trqrpdmodel::text<Options>("eciFlag", &Options::eciFlag),
        trqrpdmodel::text<Options>("brevantAssignedId", &Options::brevantAssignedId),
        trqrpdmodel::text<Options>("paResStatus", &Options::paResStatus),
        trqrpdmodel::text<Options>("scEnrollmentStatus", &Options::scEnrollmentStatus),
        trqrpdmodel::text<Options>("signatureVerification", &Options::signatureVerification),
        trqrpdmodel::text<Options>("xid", &Options::xid),
    };
    return table;
}

std::shared_ptr<Options> TRQRPDAuthenticationOptions::initWithDictionary(const nlohmann::json& dictionary) {
    return trqrpdmodel::filled<Options>(dictionary);
}

nlohmann::json TRQRPDAuthenticationOptions::dictionaryRepresentation() const {
    // With no field set this gives {} and not null, so a parent model that nests this one through
    // modelDictionary still writes an entry for it.
    return trqrpdmodel::write(*this, keyTable(), TRQRPDDictionaryForm::Sparse);
}
