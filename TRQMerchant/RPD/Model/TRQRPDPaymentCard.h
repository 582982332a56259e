// The card a user types or scans when registering a wallet or adding a
// card. Written in the sparse form; it holds the card number and security
// code, so it goes only into sealed request bodies, never into a log.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/Model/TRQRPDModel.h"

class TRQRPDPaymentCard : public TRQRPDModel {
public:
    TRQRPDPaymentCard() = default;

    static std::shared_ptr<TRQRPDPaymentCard> initWithDictionary(const nlohmann::json& dictionary);
    static const TRQRPDKeyTable<TRQRPDPaymentCard>& keyTable();

    std::vector<std::string> getArraysOfKeys() const override { return trqrpdmodel::keys(keyTable()); }
    nlohmann::json dictionaryRepresentation() const override;

    std::optional<std::string> accountNumber;
    std::optional<std::string> expiryMonth;
    std::optional<std::string> expiryYear;
    std::optional<std::string> securityCode;
    std::optional<std::string> postalCode;
    std::optional<std::string> country;
    std::optional<std::string> cardholderName;
};
