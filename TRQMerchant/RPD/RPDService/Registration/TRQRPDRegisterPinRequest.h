// Stores the PIN the user chose. A sealed POST whose body is the sparse
// form of its key list.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/Model/TRQRPDModel.h"
#include "TRQMerchant/ServiceInfrastructure/TRQServiceRequest.h"

class TRQRPDRegisterPinRequest : public TRQServiceRequest {
public:
    TRQRPDRegisterPinRequest() = default;

    static std::shared_ptr<TRQRPDRegisterPinRequest> initWithDictionary(const nlohmann::json& dictionary) {
        return trqrpdmodel::filled<TRQRPDRegisterPinRequest>(dictionary);
    }
    static const TRQRPDKeyTable<TRQRPDRegisterPinRequest>& keyTable();

    std::string relativeURL() const override;
    std::vector<std::string> getArraysOfKeys() const override { return trqrpdmodel::keys(keyTable()); }
    nlohmann::json dictionaryRepresentation() const override {
        return trqrpdmodel::write(*this, keyTable(), TRQRPDDictionaryForm::Sparse);
    }
    // The instance id and "feature" "registerpin"; no PIN or token.
    nlohmann::json logInfo() const override;

    std::optional<std::string> pin;
    std::optional<std::string> merchantAppInstanceId;
    std::optional<std::string> secureToken;
    std::optional<std::string> walletId;
};
