// Sends the user a one-time passcode ("EMAIL" or "SMS"), or a new one. A
// plain JSON POST to the selected wallet's send-passcode URL, whose path is
// read when the request is sent.
//
// Body: the full form of the key list, then "resendOtp" (always).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/Model/TRQRPDModel.h"
#include "TRQMerchant/ServiceInfrastructure/TRQServiceRequest.h"

class TRQRPDSendOTPRequest : public TRQServiceRequest {
public:
    TRQRPDSendOTPRequest() = default;

    static std::shared_ptr<TRQRPDSendOTPRequest> initWithDictionary(const nlohmann::json& dictionary) {
        return trqrpdmodel::filled<TRQRPDSendOTPRequest>(dictionary);
    }
    static const TRQRPDKeyTable<TRQRPDSendOTPRequest>& keyTable();

    // The path of the selected wallet's send-passcode URL; empty when there
    // is none or it is refused.
    std::string relativeURL() const override;
    bool isSecure() const override { return false; }
    std::vector<std::string> getArraysOfKeys() const override { return trqrpdmodel::keys(keyTable()); }
    nlohmann::json dictionaryRepresentation() const override;
    // The instance id, the preferred language and the path's last component.
    nlohmann::json logInfo() const override;

    std::optional<std::string> secureToken;
    std::optional<std::string> merchantAppInstanceId;
    std::optional<std::string> walletId;
    std::optional<std::string> extensionPoint;
    std::optional<std::string> preferredLanguage;
    std::optional<std::string> channel;
    bool resendOtp = false;
};
