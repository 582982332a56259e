/*
 * Reads the pairing transaction id from the look-up's answer and builds a log entry that leaves
 * the id out.
 */
#include "TRQMerchant/RPD/RPDService/Pairing/TRQRPDInitPairingResponse.h"

#include "TRQMerchant/RPD/Constants/TRQRPDServiceConstants.h"
#include "TRQMerchant/RPD/Model/TRQRPDModel.h"
#include "TRQMerchant/ServiceInfrastructure/TRQServiceResponse.h"

std::shared_ptr<TRQRPDInitPairingResponse> TRQRPDInitPairingResponse::initWithDictionary(
    const nlohmann::json& dictionary) {
    auto reply = std::make_shared<TRQRPDInitPairingResponse>();
    reply->pairingTransactionId = trqrpdmodel::stringValue(TRQRPDUtils::objectOrNilForKey(kPairingTxnId, dictionary));
    return reply;
}

nlohmann::json TRQRPDInitPairingResponse::logInfoForRequest(const std::optional<std::string>& feature) const {
    // The class does not derive from TRQServiceResponse, so the static helper is called by its
    // qualified name.
    return TRQServiceResponse::succeededLogInfo(feature);
}
