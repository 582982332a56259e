// Checks the one-time passcode the user typed. A plain JSON POST to the
// selected wallet's verify-passcode URL, whose path is read when the request
// is sent.
//
// Body: the full form of the key list.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/Model/TRQRPDModel.h"
#include "TRQMerchant/ServiceInfrastructure/TRQServiceRequest.h"

class TRQRPDVerifyOTPRequest : public TRQServiceRequest {
public:
    TRQRPDVerifyOTPRequest() = default;

    static std::shared_ptr<TRQRPDVerifyOTPRequest> initWithDictionary(const nlohmann::json& dictionary) {
        return trqrpdmodel::filled<TRQRPDVerifyOTPRequest>(dictionary);
    }
    static const TRQRPDKeyTable<TRQRPDVerifyOTPRequest>& keyTable();

    // The path of the selected wallet's verify-passcode URL; empty when
    // there is none or it is refused.
    std::string relativeURL() const override;
    bool isSecure() const override { return false; }
    std::vector<std::string> getArraysOfKeys() const override { return trqrpdmodel::keys(keyTable()); }
    nlohmann::json dictionaryRepresentation() const override {
        return trqrpdmodel::write(*this, keyTable(), TRQRPDDictionaryForm::Full);
    }
    // The ids, the preferred language and the path's last component.
    nlohmann::json logInfo() const override;

    std::optional<std::string> otpValue;
    std::optional<std::string> merchantCheckoutIdentifier;
    std::optional<std::string> merchantAppInstanceId;
    std::optional<std::string> secureToken;
    std::optional<std::string> walletId;
    std::optional<std::string> extensionPoint;
    std::optional<std::string> preferredLanguage;
};
