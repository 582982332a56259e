/*
 * Maps three JSON keys to string fields through one table shared by reading, writing and the key
 * list; the sparse form leaves out an absent or empty field, so an unfilled object is written as
 * {}.
 */
#include "TRQMerchant/RPD/Model/TRQRPDAEMDetails.h"

using AEM = TRQRPDAEMDetails;

const TRQRPDKeyTable<AEM>& TRQRPDAEMDetails::keyTable() {
    static const TRQRPDKeyTable<AEM> table{
        trqrpdmodel::text<AEM>("aemPrivacyPolicyVersion", &AEM::aemPrivacyPolicyVersion),
        trqrpdmodel::text<AEM>("aemTnCVersion", &AEM::aemTnCVersion),
        trqrpdmodel::text<AEM>("aemLocale", &AEM::aemLocale),
    };
    return table;
}

std::shared_ptr<AEM> TRQRPDAEMDetails::initWithDictionary(const nlohmann::json& dictionary) {
    return trqrpdmodel::filled<AEM>(dictionary);
}

nlohmann::json TRQRPDAEMDetails::dictionaryRepresentation() const {
    return trqrpdmodel::write(*this, keyTable(), TRQRPDDictionaryForm::Sparse);
}
