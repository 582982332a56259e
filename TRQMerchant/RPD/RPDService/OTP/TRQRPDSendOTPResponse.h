// The reply of a passcode send: the server's passcode field (kept as sent,
// read by nothing) and the masked recipient the passcode went to. Written
// in the full form.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/Model/TRQRPDModel.h"
#include "TRQMerchant/ServiceInfrastructure/TRQServiceResponse.h"

class TRQRPDSendOTPResponse : public TRQServiceResponse {
public:
    TRQRPDSendOTPResponse() = default;

    static std::shared_ptr<TRQRPDSendOTPResponse> initWithDictionary(const nlohmann::json& dictionary) {
        return trqrpdmodel::filled<TRQRPDSendOTPResponse>(dictionary, TRQRPDAbsentValue::Skips);
    }
    static const TRQRPDKeyTable<TRQRPDSendOTPResponse>& keyTable();

    std::vector<std::string> getArraysOfKeys() const override { return trqrpdmodel::keys(keyTable()); }
    nlohmann::json dictionaryRepresentation() const override {
        return trqrpdmodel::write(*this, keyTable(), TRQRPDDictionaryForm::Full);
    }
    // The status, the masked recipient (when there is one) and the feature;
    // never the passcode.
    nlohmann::json logInfoForRequest(const std::optional<std::string>& feature) const override;

    std::optional<std::string> otp;
    std::optional<std::string> maskedRecipient;
};
