// Checks a new user's first card. A sealed POST.
//
// Body: the full form of the key list, then "paymentCardDetails" as the
// card's sparse dictionary (left out when never set).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/Model/TRQRPDModel.h"
#include "TRQMerchant/RPD/Model/TRQRPDPaymentCard.h"
#include "TRQMerchant/ServiceInfrastructure/TRQServiceRequest.h"

class TRQRPDVerifyCardRequest : public TRQServiceRequest {
public:
    TRQRPDVerifyCardRequest() = default;

    static std::shared_ptr<TRQRPDVerifyCardRequest> initWithDictionary(const nlohmann::json& dictionary) {
        return trqrpdmodel::filled<TRQRPDVerifyCardRequest>(dictionary);
    }
    static const TRQRPDKeyTable<TRQRPDVerifyCardRequest>& keyTable();

    std::string relativeURL() const override;
    std::vector<std::string> getArraysOfKeys() const override { return trqrpdmodel::keys(keyTable()); }
    nlohmann::json dictionaryRepresentation() const override;
    // The preferred language and "feature" "verifycard"; nothing of the card.
    nlohmann::json logInfo() const override;

    const std::shared_ptr<TRQRPDPaymentCard>& paymentCardDetails() const { return paymentCardDetails_; }
    // Keeps the caller's card; nullptr gives an empty card.
    void setPaymentCardDetails(std::shared_ptr<TRQRPDPaymentCard> card);
    void setPaymentCardDetails(const nlohmann::json& dictionary);

    std::optional<std::string> walletId;
    std::optional<std::string> preferredLanguage;

private:
    std::shared_ptr<TRQRPDPaymentCard> paymentCardDetails_;
};
