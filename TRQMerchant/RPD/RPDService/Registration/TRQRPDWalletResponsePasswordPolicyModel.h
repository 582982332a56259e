// A wallet's password rules, from the verify-card reply and from each
// available wallet of the remote configuration: length limits, the most
// repeated characters, and whether letters with digits, special characters
// or spaces are required or allowed. A rule the wallet does not send is
// absent.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/Model/TRQRPDModel.h"
#include "TRQMerchant/ServiceInfrastructure/TRQServiceResponse.h"

class TRQRPDWalletResponsePasswordPolicyModel : public TRQServiceResponse {
public:
    TRQRPDWalletResponsePasswordPolicyModel() = default;

    static std::shared_ptr<TRQRPDWalletResponsePasswordPolicyModel> initWithDictionary(
        const nlohmann::json& dictionary) {
        return trqrpdmodel::filled<TRQRPDWalletResponsePasswordPolicyModel>(dictionary, TRQRPDAbsentValue::Skips);
    }
    static const TRQRPDKeyTable<TRQRPDWalletResponsePasswordPolicyModel>& keyTable();

    std::vector<std::string> getArraysOfKeys() const override { return trqrpdmodel::keys(keyTable()); }
    // The rules the wallet sent, under their keys.
    nlohmann::json dictionaryRepresentation() const override {
        return trqrpdmodel::write(*this, keyTable(), TRQRPDDictionaryForm::Sparse);
    }

    std::optional<std::int64_t> minPasswordLength;
    std::optional<std::int64_t> maxPasswordLength;
    std::optional<std::int64_t> maxRepeatedCharacters;
    std::optional<bool> alphaNumericCharRequired;
    std::optional<bool> specialCharRequired;
    std::optional<bool> spaceAllowed;
};
