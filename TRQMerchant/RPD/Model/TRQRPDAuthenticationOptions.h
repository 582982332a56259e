// The 3-D Secure authentication results a caller may hand to a checkout's
// transaction details. Written in the sparse form.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/Model/TRQRPDModel.h"

// Each field is independent text: no value is checked, and no field requires another. A new field
// also needs an entry in keyTable(), or it is neither read nor written.
class TRQRPDAuthenticationOptions : public TRQRPDModel {
public:
    TRQRPDAuthenticationOptions() = default;

    static std::shared_ptr<TRQRPDAuthenticationOptions> initWithDictionary(const nlohmann::json& dictionary);
    static const TRQRPDKeyTable<TRQRPDAuthenticationOptions>& keyTable();

    std::vector<std::string> getArraysOfKeys() const override { return trqrpdmodel::keys(keyTable()); }
    nlohmann::json dictionaryRepresentation() const override;

    std::optional<std::string> authenticationMethod;
    std::optional<std::string> cardEnrollmentMethod;
    std::optional<std::string> cavv;
    // Held as text despite its name: the string "05" keeps its leading zero, while a JSON number 5
    // becomes "5" and is written back as a string.
    std::optional<std::string> eciFlag;
    std::optional<std::string> brevantAssignedId;
    std::optional<std::string> paResStatus;
    std::optional<std::string> scEnrollmentStatus;
    std::optional<std::string> signatureVerification;
    std::optional<std::string> xid;
};
