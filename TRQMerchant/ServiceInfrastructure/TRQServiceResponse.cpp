/*
 * Gives replies a log entry that is null unless a derived class overrides it, and a static helper
 * for the entry of a success.
 */
#include "TRQMerchant/ServiceInfrastructure/TRQServiceResponse.h"

#include "TRQMerchant/RPD/Constants/TRQRPDServiceConstants.h"

nlohmann::json TRQServiceResponse::logInfoForRequest(const std::optional<std::string>& /*feature*/) const {
    return nullptr;
}

nlohmann::json TRQServiceResponse::succeededLogInfo(const std::optional<std::string>& feature) {
    nlohmann::json info = {{kLogStatus, kLogStatusSucceed}};
    if (feature) {
        info[kLogFeature] = *feature;
    }
    return info;
}
