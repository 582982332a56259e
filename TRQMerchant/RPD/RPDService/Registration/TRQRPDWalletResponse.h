// The wallet's details in the verify-card reply: ids, name, logo, brand
// description (JSON "description"), the card's verification status, the
// legal URLs and the password policy (JSON "passwordPolicyDetails").
// Filled by the reply rule.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/Model/TRQRPDModel.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDWalletResponsePasswordPolicyModel.h"
#include "TRQMerchant/ServiceInfrastructure/TRQServiceResponse.h"

class TRQRPDWalletResponse : public TRQServiceResponse {
public:
    TRQRPDWalletResponse() = default;

    static std::shared_ptr<TRQRPDWalletResponse> initWithDictionary(const nlohmann::json& dictionary) {
        return trqrpdmodel::filled<TRQRPDWalletResponse>(dictionary, TRQRPDAbsentValue::Skips);
    }
    static const TRQRPDKeyTable<TRQRPDWalletResponse>& keyTable();

    std::vector<std::string> getArraysOfKeys() const override { return trqrpdmodel::keys(keyTable()); }
    // The details under their JSON keys, as sent.
    nlohmann::json dictionaryRepresentation() const override {
        return trqrpdmodel::write(*this, keyTable(), TRQRPDDictionaryForm::Sparse);
    }

    std::optional<std::string> walletId;
    std::optional<std::string> walletName;
    std::optional<std::string> logoUrl;
    std::optional<std::string> brandDescription;
    std::optional<std::string> cardVerificationStatus;
    std::optional<std::string> termsAndConditionsUrl;
    std::optional<std::string> privacyPolicyUrl;
    std::shared_ptr<TRQRPDWalletResponsePasswordPolicyModel> passwordPolicy;
};
