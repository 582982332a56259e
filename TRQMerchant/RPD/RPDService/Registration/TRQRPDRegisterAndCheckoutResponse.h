// The reply of a registration with checkout: the pairing and transaction
// ids, the account status, the checkout resource URL, a 3-D Secure page,
// the wallet's details, its first card (JSON "paymentCardsDetails", one card
// object), its server endpoints and a long-lived token block. Filled by the
// reply rule; its sparse dictionary form is what the screens hand to the
// checkout controller.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/Model/TRQRPDModel.h"
#include "TRQMerchant/RPD/Model/TRQRPDPaymentCardBrandInfo.h"
#include "TRQMerchant/RPD/Model/TRQRPDWalletServerEndPoints.h"
#include "TRQMerchant/RPD/RPDService/Checkout/TRQRPDBiometricsResponse.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDWalletInfo.h"
#include "TRQMerchant/ServiceInfrastructure/TRQServiceResponse.h"

class TRQRPDRegisterAndCheckoutResponse : public TRQServiceResponse {
public:
    // An empty reply with empty wallet details.
    TRQRPDRegisterAndCheckoutResponse() : walletDetails(std::make_shared<TRQRPDWalletInfo>()) {}

    // Starts without wallet details: only the reply's values are set.
    static std::shared_ptr<TRQRPDRegisterAndCheckoutResponse> initWithDictionary(const nlohmann::json& dictionary);
    static const TRQRPDKeyTable<TRQRPDRegisterAndCheckoutResponse>& keyTable();

    std::vector<std::string> getArraysOfKeys() const override { return trqrpdmodel::keys(keyTable()); }
    nlohmann::json dictionaryRepresentation() const override {
        return trqrpdmodel::write(*this, keyTable(), TRQRPDDictionaryForm::Sparse);
    }
    nlohmann::json logInfoForRequest(const std::optional<std::string>& feature) const override {
        return succeededLogInfo(feature);
    }

    std::optional<std::string> pairingTransactionId;
    std::optional<std::string> walletAccountStatus;
    std::optional<std::string> transactionId;
    std::optional<std::string> checkoutResourceUrl;
    std::optional<std::string> stepUpUrl;
    std::shared_ptr<TRQRPDWalletInfo> walletDetails;
    std::shared_ptr<TRQRPDPaymentCardBrandInfo> paymentCardsDetails;
    std::shared_ptr<TRQRPDWalletServerEndPoints> walletServerEndpoints;
    std::shared_ptr<TRQRPDBiometricsResponse> rpdBiometricResponse;
};
