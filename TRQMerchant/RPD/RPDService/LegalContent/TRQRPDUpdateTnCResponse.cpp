/*
 * Copies the "message" member of the server's answer into a new reply, which is returned even when
 * that member is missing.
 */
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDUpdateTnCResponse.h"

#include "TRQMerchant/RPD/Model/TRQRPDModel.h"

std::shared_ptr<TRQRPDUpdateTnCResponse> TRQRPDUpdateTnCResponse::initWithDictionary(const nlohmann::json& dictionary) {
    auto reply = std::make_shared<TRQRPDUpdateTnCResponse>();
    reply->message = trqrpdmodel::stringValue(TRQRPDUtils::objectOrNilForKey("message", dictionary));
    return reply;
}
