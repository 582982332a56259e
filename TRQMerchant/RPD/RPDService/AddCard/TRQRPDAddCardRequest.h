// Adds a typed or scanned card to the signed-in user's wallet. A sealed
// POST.
//
// Body: the full form of the key list, then "paymentCardDetails" (the
// card's sparse dictionary) and "amount", each removed when there is none,
// and "merchantCheckoutIdentifier" and "cartId", each removed when empty.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/Model/TRQRPDAmount.h"
#include "TRQMerchant/RPD/Model/TRQRPDModel.h"
#include "TRQMerchant/RPD/Model/TRQRPDPaymentCard.h"
#include "TRQMerchant/ServiceInfrastructure/TRQServiceRequest.h"

class TRQRPDAddCardRequest : public TRQServiceRequest {
public:
    TRQRPDAddCardRequest() = default;

    static std::shared_ptr<TRQRPDAddCardRequest> initWithDictionary(const nlohmann::json& dictionary) {
        return trqrpdmodel::filled<TRQRPDAddCardRequest>(dictionary);
    }
    static const TRQRPDKeyTable<TRQRPDAddCardRequest>& keyTable();

    std::string relativeURL() const override;
    std::vector<std::string> getArraysOfKeys() const override { return trqrpdmodel::keys(keyTable()); }
    nlohmann::json dictionaryRepresentation() const override;
    // The ids, the preferred language and "feature" "addcard"; nothing of
    // the card or the token.
    nlohmann::json logInfo() const override;

    const std::shared_ptr<TRQRPDPaymentCard>& paymentCardDetails() const { return paymentCardDetails_; }
    // Keeps the caller's card; nullptr gives an empty card.
    void setPaymentCardDetails(std::shared_ptr<TRQRPDPaymentCard> card);
    void setPaymentCardDetails(const nlohmann::json& dictionary);

    const std::shared_ptr<TRQRPDAmount>& amount() const { return amount_; }
    // Keeps the caller's amount; nullptr leaves the request without one.
    void setAmount(std::shared_ptr<TRQRPDAmount> amount) { amount_ = std::move(amount); }
    // A new amount filled from the dictionary; null leaves none.
    void setAmount(const nlohmann::json& dictionary);

    std::optional<std::string> secureToken;
    std::optional<std::string> walletId;
    std::optional<std::string> preferredLanguage;
    std::optional<std::string> merchantAppInstanceId;
    std::optional<std::string> merchantCheckoutIdentifier;
    std::optional<std::string> cartId;

private:
    std::shared_ptr<TRQRPDPaymentCard> paymentCardDetails_;
    std::shared_ptr<TRQRPDAmount> amount_;
};
