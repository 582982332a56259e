/*
 * Turns the JSON answer of a version look-up into a reply object and renders that object for the
 * log. Parsing keeps each optional as it was read; the placeholder for an absent version is put in
 * when the log entry is built, so code that reads the fields can still tell that a version is
 * absent.
 */
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentResponse.h"

#include "TRQMerchant/RPD/Constants/TRQRPDServiceConstants.h"
#include "TRQMerchant/RPD/Model/TRQRPDModel.h"

namespace {

std::string versionForLog(const std::optional<std::string>& version) {
    return trqrpdmodel::nonEmpty(version).value_or(kRPDLegalContentVersionNotFound);
}

}  // namespace

std::shared_ptr<TRQRPDLegalContentResponse> TRQRPDLegalContentResponse::initWithDictionary(
    const nlohmann::json& dictionary) {
    auto reply = std::make_shared<TRQRPDLegalContentResponse>();
    reply->currentVersion = trqrpdmodel::stringValue(TRQRPDUtils::objectOrNilForKey("currentVersion", dictionary));
    reply->reacceptedVersion =
        trqrpdmodel::stringValue(TRQRPDUtils::objectOrNilForKey("reacceptedVersion", dictionary));
    reply->locale = trqrpdmodel::stringValue(TRQRPDUtils::objectOrNilForKey("locale", dictionary));
    return reply;
}

nlohmann::json TRQRPDLegalContentResponse::logInfoForRequest(const std::optional<std::string>& feature) const {
    nlohmann::json info = succeededLogInfo(feature);
    info["currentVersion"] = versionForLog(currentVersion);
    info["reacceptedVersion"] = versionForLog(reacceptedVersion);
    // Unlike the versions, a locale without a value gets no placeholder. The test also guards the
    // dereference below.
    if (trqrpdmodel::hasValue(locale)) {
        info["locale"] = *locale;
    }
    return info;
}
