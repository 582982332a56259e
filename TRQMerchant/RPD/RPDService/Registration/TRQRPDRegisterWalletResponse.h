// The reply of a wallet registration: the account status, the secure
// token, the pairing transaction id, a 3-D Secure page, and the wallet's
// details, its first card (JSON "paymentCardsDetails", one card object) and
// its server endpoints, each always present (empty when the reply has
// none).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/Model/TRQRPDModel.h"
#include "TRQMerchant/RPD/Model/TRQRPDPaymentCardBrandInfo.h"
#include "TRQMerchant/RPD/Model/TRQRPDWalletServerEndPoints.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDWalletInfo.h"
#include "TRQMerchant/ServiceInfrastructure/TRQServiceResponse.h"

class TRQRPDRegisterWalletResponse : public TRQServiceResponse {
public:
    TRQRPDRegisterWalletResponse() = default;

    static std::shared_ptr<TRQRPDRegisterWalletResponse> initWithDictionary(const nlohmann::json& dictionary) {
        return trqrpdmodel::filled<TRQRPDRegisterWalletResponse>(dictionary);
    }
    // How the reply is read; not a key list of its own.
    static const TRQRPDKeyTable<TRQRPDRegisterWalletResponse>& keyTable();

    nlohmann::json logInfoForRequest(const std::optional<std::string>& feature) const override {
        return succeededLogInfo(feature);
    }

    std::optional<std::string> walletAccountStatus;
    std::optional<std::string> secureToken;
    std::optional<std::string> pairingTransactionId;
    std::optional<std::string> stepUpUrl;
    std::shared_ptr<TRQRPDWalletInfo> walletDetails;
    std::shared_ptr<TRQRPDPaymentCardBrandInfo> paymentCardBrandDetails;
    std::shared_ptr<TRQRPDWalletServerEndPoints> walletServerEndpoints;
};
