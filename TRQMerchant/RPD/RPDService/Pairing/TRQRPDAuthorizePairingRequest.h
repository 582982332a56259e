// Asks the wallet to authorize pairing for the signed-in user. A plain JSON
// POST to the path of the selected wallet's express-pairing URL (read when
// the request is sent) on the host of its checkout URL.
//
// Body: the full form of the key list, with "pairingIntegrationModel" the
// pairing block's dictionary, removed when there is no block or it has no
// user id.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/Model/TRQRPDModel.h"
#include "TRQMerchant/RPD/Model/TRQRPDPairingIntegration.h"
#include "TRQMerchant/ServiceInfrastructure/TRQServiceRequest.h"

class TRQRPDAuthorizePairingRequest : public TRQServiceRequest {
public:
    TRQRPDAuthorizePairingRequest() = default;

    static std::shared_ptr<TRQRPDAuthorizePairingRequest> initWithDictionary(const nlohmann::json& dictionary) {
        return trqrpdmodel::filled<TRQRPDAuthorizePairingRequest>(dictionary);
    }
    static const TRQRPDKeyTable<TRQRPDAuthorizePairingRequest>& keyTable();

    // The path of the selected wallet's express-pairing URL; empty when
    // there is none or it is refused.
    std::string relativeURL() const override;
    bool isSecure() const override { return false; }
    std::vector<std::string> getArraysOfKeys() const override { return trqrpdmodel::keys(keyTable()); }
    nlohmann::json dictionaryRepresentation() const override;
    // The ids, the preferred language and the path's last component; no
    // token.
    nlohmann::json logInfo() const override {
        return merchantLogInfo(merchantAppInstanceId, merchantCheckoutIdentifier, preferredLanguage);
    }

    const std::shared_ptr<TRQRPDPairingIntegration>& pairingIntegrationModel() const { return pairing_; }
    // Keeps the caller's block; nullptr gives an empty block (not sent).
    void setPairingIntegrationModel(std::shared_ptr<TRQRPDPairingIntegration> pairing);
    void setPairingIntegrationModel(const nlohmann::json& dictionary);

    std::optional<std::string> merchantAppInstanceId;
    std::optional<std::string> secureToken;
    std::optional<std::string> walletId;
    std::optional<std::string> preferredLanguage;
    std::optional<std::string> merchantCheckoutIdentifier;
    nlohmann::json extensionPoint;  // any value; null when none

private:
    std::shared_ptr<TRQRPDPairingIntegration> pairing_;
};
