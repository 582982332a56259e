/*
 * Supplies the key table, address and log entry for storing a PIN. The table drives both filling
 * from a dictionary and the body.
 */
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDRegisterPinRequest.h"

#include "TRQMerchant/RPD/Constants/TRQRPDServiceConstants.h"

using Request = TRQRPDRegisterPinRequest;

const TRQRPDKeyTable<Request>& TRQRPDRegisterPinRequest::keyTable() {
    static const TRQRPDKeyTable<Request> table{
        trqrpdmodel::text<Request>("pin", &Request::pin),
        trqrpdmodel::text<Request>("merchantAppInstanceId", &Request::merchantAppInstanceId),
        trqrpdmodel::text<Request>("secureToken", &Request::secureToken),
        trqrpdmodel::text<Request>("walletId", &Request::walletId),
    };
    return table;
}

std::string TRQRPDRegisterPinRequest::relativeURL() const { return kRPDRegisterPinRelativePath; }

// Entries are picked by hand rather than taken from the body, so a new table row stays out of the
// log until named here.
nlohmann::json TRQRPDRegisterPinRequest::logInfo() const {
    return logDictionary(
        {{"merchantAppInstanceId", merchantAppInstanceId}, {kLogFeature, lastPathComponent(relativeURL())}});
}
