/*
 * Binds four fields to their JSON names in one static table and writes the request body from it,
 * so a new body member needs an entry there. The log entry is put together by hand and carries
 * neither the token nor the versions.
 */
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDUpdateTnCRequest.h"

#include "TRQMerchant/RPD/Constants/TRQRPDServiceConstants.h"

using Request = TRQRPDUpdateTnCRequest;

const TRQRPDKeyTable<Request>& TRQRPDUpdateTnCRequest::keyTable() {
    // Built on the first call and shared by all instances. The entries are made from member
    // pointers, which is why write() is also given the object.
    static const TRQRPDKeyTable<Request> table{
        trqrpdmodel::text<Request>("merchantAppInstanceId", &Request::merchantAppInstanceId),
        trqrpdmodel::text<Request>("secureToken", &Request::secureToken),
        trqrpdmodel::text<Request>("acceptedTermsOfUseVersion", &Request::termsOfUseVersion),
        trqrpdmodel::text<Request>("acceptedPrivacyPolicyVersion", &Request::privacyPolicyVersion),
    };
    return table;
}

std::string TRQRPDUpdateTnCRequest::relativeURL() const { return kRPDUpdateTnCRelativePath; }

nlohmann::json TRQRPDUpdateTnCRequest::dictionaryRepresentation() const {
    return trqrpdmodel::write(*this, keyTable(), TRQRPDDictionaryForm::Sparse);
}

nlohmann::json TRQRPDUpdateTnCRequest::logInfo() const {
    return logDictionary({{"merchantAppInstanceId", trqrpdmodel::nonEmpty(merchantAppInstanceId)},
                          {kLogFeature, lastPathComponent(relativeURL())}});
}
