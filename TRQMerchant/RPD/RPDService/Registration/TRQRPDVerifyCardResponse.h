// The reply of a card check: its status, as sent, and the wallet's details
// (always present: empty when the reply has none).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/Model/TRQRPDModel.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDWalletResponse.h"
#include "TRQMerchant/ServiceInfrastructure/TRQServiceResponse.h"

class TRQRPDVerifyCardResponse : public TRQServiceResponse {
public:
    TRQRPDVerifyCardResponse() = default;

    static std::shared_ptr<TRQRPDVerifyCardResponse> initWithDictionary(const nlohmann::json& dictionary) {
        return trqrpdmodel::filled<TRQRPDVerifyCardResponse>(dictionary);
    }
    // How the reply is read; not a key list of its own.
    static const TRQRPDKeyTable<TRQRPDVerifyCardResponse>& keyTable();

    nlohmann::json logInfoForRequest(const std::optional<std::string>& feature) const override {
        return succeededLogInfo(feature);
    }

    std::optional<std::string> status;
    std::shared_ptr<TRQRPDWalletResponse> walletDetails;
};
