// The legal versions the user accepted, as the sign-in and checkout replies
// report them, and whether the server checked them. Written in the full
// form, the flag as true or false.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/Model/TRQRPDModel.h"

class TRQRPDAgreementVersionDataInfo : public TRQRPDModel {
public:
    TRQRPDAgreementVersionDataInfo() = default;

    static std::shared_ptr<TRQRPDAgreementVersionDataInfo> initWithDictionary(const nlohmann::json& dictionary) {
        return trqrpdmodel::filled<TRQRPDAgreementVersionDataInfo>(dictionary);
    }
    static const TRQRPDKeyTable<TRQRPDAgreementVersionDataInfo>& keyTable();

    std::vector<std::string> getArraysOfKeys() const override { return trqrpdmodel::keys(keyTable()); }
    nlohmann::json dictionaryRepresentation() const override {
        return trqrpdmodel::write(*this, keyTable(), TRQRPDDictionaryForm::Full);
    }

    bool isVersionCheckPerformed = false;
    std::optional<std::string> userAcceptedVersionPrivacyPolicy;
    std::optional<std::string> userAcceptedVersionTNC;
    std::optional<std::string> userPrefferedLanguage;
};
