/*
 * Turns the add-card reply into a card model plus a step-up page address, and builds the log entry
 * from that model.
 */
#include "TRQMerchant/RPD/RPDService/AddCard/TRQRPDAddCardResponse.h"

std::shared_ptr<TRQRPDAddCardResponse> TRQRPDAddCardResponse::initWithDictionary(const nlohmann::json& dictionary) {
    auto reply = std::make_shared<TRQRPDAddCardResponse>();
    reply->paymentCardsDetails = TRQRPDPaymentCardBrandInfo::initWithDictionary(dictionary);
    reply->stepUpUrl = trqrpdmodel::stringValue(TRQRPDUtils::objectOrNilForKey("stepUpUrl", dictionary));
    return reply;
}

nlohmann::json TRQRPDAddCardResponse::logInfoForRequest(const std::optional<std::string>& feature) const {
    nlohmann::json info = succeededLogInfo(feature);
    // The card pointer and its masked number can each be missing, so both are tested before the
    // dereference; without them the log entry simply lacks the key.
    if (paymentCardsDetails && paymentCardsDetails->maskedAccountNumber()) {
        info["maskedAccountNumber"] = *paymentCardsDetails->maskedAccountNumber();
    }
    return info;
}
