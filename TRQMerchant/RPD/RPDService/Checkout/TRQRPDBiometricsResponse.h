// The long-lived token block of the checkout and register-and-checkout
// replies: the token in encrypted form and its expiry and threshold in days
// (whole numbers written as text). Written in the full form.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/Model/TRQRPDModel.h"

class TRQRPDBiometricsResponse : public TRQRPDModel {
public:
    TRQRPDBiometricsResponse() = default;

    static std::shared_ptr<TRQRPDBiometricsResponse> initWithDictionary(const nlohmann::json& dictionary) {
        return trqrpdmodel::filled<TRQRPDBiometricsResponse>(dictionary);
    }
    static const TRQRPDKeyTable<TRQRPDBiometricsResponse>& keyTable();

    std::vector<std::string> getArraysOfKeys() const override { return trqrpdmodel::keys(keyTable()); }
    nlohmann::json dictionaryRepresentation() const override {
        return trqrpdmodel::write(*this, keyTable(), TRQRPDDictionaryForm::Full);
    }
    // {"status": "Succeed", "feature": feature}; never the token.
    nlohmann::json logInfoForRequest(const std::optional<std::string>& feature) const;

    std::optional<std::string> encryptedLongLivedToken;
    std::optional<std::string> expiryTimeInDays;
    std::optional<std::string> thresholdTimeInDays;
};
