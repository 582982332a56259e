/*
 * Parses the answer to an address look-up and writes its log entry. Language and country are kept
 * in the reply but stay out of the log.
 */
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentURLResponse.h"

#include "TRQMerchant/RPD/Model/TRQRPDModel.h"

std::shared_ptr<TRQRPDLegalContentURLResponse> TRQRPDLegalContentURLResponse::initWithDictionary(
    const nlohmann::json& dictionary) {
    // The members are read independently, so a missing one does not keep the others from being
    // filled, and the caller gets a reply object even when all four are absent.
    auto reply = std::make_shared<TRQRPDLegalContentURLResponse>();
    reply->language = trqrpdmodel::stringValue(TRQRPDUtils::objectOrNilForKey("language", dictionary));
    reply->country = trqrpdmodel::stringValue(TRQRPDUtils::objectOrNilForKey("country", dictionary));
    reply->urlString = trqrpdmodel::stringValue(TRQRPDUtils::objectOrNilForKey("url", dictionary));
    reply->documentName = trqrpdmodel::stringValue(TRQRPDUtils::objectOrNilForKey("documentName", dictionary));
    return reply;
}

nlohmann::json TRQRPDLegalContentURLResponse::logInfoForRequest(const std::optional<std::string>& feature) const {
    nlohmann::json info = succeededLogInfo(feature);
    if (trqrpdmodel::hasValue(urlString)) {
        info["url"] = *urlString;
    }
    if (trqrpdmodel::hasValue(documentName)) {
        info["documentName"] = *documentName;
    }
    return info;
}
