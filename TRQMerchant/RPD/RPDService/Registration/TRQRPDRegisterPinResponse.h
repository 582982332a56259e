// The reply of a PIN registration: the credential id, empty when the reply
// has none.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/Model/TRQRPDModel.h"
#include "TRQMerchant/ServiceInfrastructure/TRQServiceResponse.h"

class TRQRPDRegisterPinResponse : public TRQServiceResponse {
public:
    TRQRPDRegisterPinResponse() = default;

    static std::shared_ptr<TRQRPDRegisterPinResponse> initWithDictionary(const nlohmann::json& dictionary) {
        return trqrpdmodel::filled<TRQRPDRegisterPinResponse>(dictionary);
    }
    // How the reply is read; not a key list of its own.
    static const TRQRPDKeyTable<TRQRPDRegisterPinResponse>& keyTable();

    nlohmann::json logInfoForRequest(const std::optional<std::string>& feature) const override {
        return succeededLogInfo(feature);
    }

    std::optional<std::string> credentialId;
};
