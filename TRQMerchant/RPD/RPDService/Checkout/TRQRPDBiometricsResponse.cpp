/*
 * Maps the token block's three text fields to their JSON keys through one table, used for both
 * filling and writing, and supplies a log entry without them.
 */
#include "TRQMerchant/RPD/RPDService/Checkout/TRQRPDBiometricsResponse.h"

#include "TRQMerchant/ServiceInfrastructure/TRQServiceResponse.h"

using Biometrics = TRQRPDBiometricsResponse;

const TRQRPDKeyTable<Biometrics>& TRQRPDBiometricsResponse::keyTable() {
    static const TRQRPDKeyTable<Biometrics> table{
        trqrpdmodel::text<Biometrics>("encryptedLongLivedToken", &Biometrics::encryptedLongLivedToken),
        trqrpdmodel::text<Biometrics>("expiryTimeInDays", &Biometrics::expiryTimeInDays),
        trqrpdmodel::text<Biometrics>("thresholdTimeInDays", &Biometrics::thresholdTimeInDays),
    };
    return table;
}

nlohmann::json TRQRPDBiometricsResponse::logInfoForRequest(const std::optional<std::string>& feature) const {
    // Called by its qualified name because this class derives from TRQRPDModel, not from the
    // service response class.
    return TRQServiceResponse::succeededLogInfo(feature);
}
