// The reply of an added card: the whole reply object is the card as the
// wallet now holds it (JSON "id", "maskedAccountNumber", "expired",
// "isPreferred", "networkDetails"), beside a 3-D Secure page.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/Model/TRQRPDPaymentCardBrandInfo.h"
#include "TRQMerchant/ServiceInfrastructure/TRQServiceResponse.h"

class TRQRPDAddCardResponse : public TRQServiceResponse {
public:
    TRQRPDAddCardResponse() = default;

    static std::shared_ptr<TRQRPDAddCardResponse> initWithDictionary(const nlohmann::json& dictionary);

    // The status, the added card's masked number (when it has one) and the
    // feature.
    nlohmann::json logInfoForRequest(const std::optional<std::string>& feature) const override;

    std::shared_ptr<TRQRPDPaymentCardBrandInfo> paymentCardsDetails;
    std::optional<std::string> stepUpUrl;
};
