// The legal versions the user accepted (privacy policy, terms) and their
// locale, sent by the sign-in and checkout requests. Written in the sparse
// form.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/Model/TRQRPDModel.h"

class TRQRPDAEMDetails : public TRQRPDModel {
public:
    TRQRPDAEMDetails() = default;
    TRQRPDAEMDetails(const TRQRPDAEMDetails&) = default;
    TRQRPDAEMDetails& operator=(const TRQRPDAEMDetails&) = default;

    static std::shared_ptr<TRQRPDAEMDetails> initWithDictionary(const nlohmann::json& dictionary);
    static const TRQRPDKeyTable<TRQRPDAEMDetails>& keyTable();

    std::vector<std::string> getArraysOfKeys() const override { return trqrpdmodel::keys(keyTable()); }
    nlohmann::json dictionaryRepresentation() const override;
    std::shared_ptr<TRQRPDAEMDetails> copy() const { return std::make_shared<TRQRPDAEMDetails>(*this); }

    std::optional<std::string> aemPrivacyPolicyVersion;
    std::optional<std::string> aemTnCVersion;
    std::optional<std::string> aemLocale;
};
