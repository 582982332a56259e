/*
 * Describes the certificate request to the service layer: its path, its single header and a body
 * written from a key table that holds only the wallet id.
 */
#include "TRQMerchant/RPD/RPDService/Certificate/TRQRPDWalletCertificateChainRequest.h"

#include "TRQMerchant/RPD/Constants/TRQRPDServiceConstants.h"

using Request = TRQRPDWalletCertificateChainRequest;

const TRQRPDKeyTable<Request>& TRQRPDWalletCertificateChainRequest::keyTable() {
    // Built once on the first call and then shared; filling, listing keys and writing the body use
    // this one table, so a new body field needs an entry here.
    static const TRQRPDKeyTable<Request> table{
        trqrpdmodel::text<Request>("walletId", &Request::walletId),
    };
    return table;
}

std::string TRQRPDWalletCertificateChainRequest::relativeURL() const { return kRPDWalletCertificateChainRelativePath; }

std::map<std::string, std::string> TRQRPDWalletCertificateChainRequest::requestHeaders() const {
    return {{kTRQRPDServiceContentTypeKey, kTRQRPDServiceApplicationJsonKey}};
}

nlohmann::json TRQRPDWalletCertificateChainRequest::dictionaryRepresentation() const {
    return trqrpdmodel::write(*this, keyTable(), TRQRPDDictionaryForm::Full);
}
