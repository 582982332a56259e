// The reply of a checkout with token: the transaction and pairing ids, the
// checkout resource URL, a pending 3-D Secure step (flag and page) and a
// new long-lived token block. Filled by the reply rule; written in the full
// form, which the screens hand to the checkout controller.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/Model/TRQRPDModel.h"
#include "TRQMerchant/RPD/RPDService/Checkout/TRQRPDBiometricsResponse.h"
#include "TRQMerchant/ServiceInfrastructure/TRQServiceResponse.h"

class TRQRPDCheckoutWithTokenResponse : public TRQServiceResponse {
public:
    TRQRPDCheckoutWithTokenResponse() = default;

    static std::shared_ptr<TRQRPDCheckoutWithTokenResponse> initWithDictionary(const nlohmann::json& dictionary) {
        return trqrpdmodel::filled<TRQRPDCheckoutWithTokenResponse>(dictionary, TRQRPDAbsentValue::Skips);
    }
    static const TRQRPDKeyTable<TRQRPDCheckoutWithTokenResponse>& keyTable();

    std::vector<std::string> getArraysOfKeys() const override { return trqrpdmodel::keys(keyTable()); }
    nlohmann::json dictionaryRepresentation() const override {
        return trqrpdmodel::write(*this, keyTable(), TRQRPDDictionaryForm::Full);
    }
    nlohmann::json logInfoForRequest(const std::optional<std::string>& feature) const override {
        return succeededLogInfo(feature);
    }

    std::optional<std::string> transactionId;
    std::optional<std::string> checkoutResourceUrl;
    std::optional<std::string> pairingTransactionId;
    std::optional<std::string> stepUpUrl;
    bool stepupPending = false;
    std::shared_ptr<TRQRPDBiometricsResponse> rpdBiometricResponse;
};
