// The one-time-passcode instructions of a sign-in reply: the method, the
// passcode URLs, the passcode length (as text) and the masked recipient.
// Written in the full form.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/Model/TRQRPDModel.h"

class TRQRPDStepUpInfo : public TRQRPDModel {
public:
    TRQRPDStepUpInfo() = default;

    static std::shared_ptr<TRQRPDStepUpInfo> initWithDictionary(const nlohmann::json& dictionary) {
        return trqrpdmodel::filled<TRQRPDStepUpInfo>(dictionary);
    }
    static const TRQRPDKeyTable<TRQRPDStepUpInfo>& keyTable();

    std::vector<std::string> getArraysOfKeys() const override { return trqrpdmodel::keys(keyTable()); }
    nlohmann::json dictionaryRepresentation() const override {
        return trqrpdmodel::write(*this, keyTable(), TRQRPDDictionaryForm::Full);
    }

    std::optional<std::string> method;
    std::optional<std::string> verifyOtpUrl;
    std::optional<std::string> sendOtpUrl;
    std::optional<std::string> length;
    std::optional<std::string> maskedRecipient;
};
