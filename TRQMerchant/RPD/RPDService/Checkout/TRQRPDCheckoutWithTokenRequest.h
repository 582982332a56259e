// A checkout paid with the secure token an earlier operation of the flow
// returned. A sealed POST.
//
// Body: the full form of the key list ("publicKey" stays, null when none);
// then, in order, "transactionDetails", "expressCheckoutEnabled",
// "supress3ds", "merchantCountryCode", "merchantName", "currencyNumber" and
// "pairingIntegrationModel": flags always, every other entry removed when
// it has no value. "pairingAuthToken" is never sent.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/Model/TRQRPDModel.h"
#include "TRQMerchant/RPD/Model/TRQRPDPairingIntegration.h"
#include "TRQMerchant/RPD/RPDService/Checkout/TRQRPDCheckoutWithTokenTransactionDetails.h"
#include "TRQMerchant/ServiceInfrastructure/TRQServiceRequest.h"

class TRQRPDCheckoutWithTokenRequest : public TRQServiceRequest {
public:
    TRQRPDCheckoutWithTokenRequest() = default;

    static std::shared_ptr<TRQRPDCheckoutWithTokenRequest> initWithDictionary(const nlohmann::json& dictionary) {
        return trqrpdmodel::filled<TRQRPDCheckoutWithTokenRequest>(dictionary);
    }
    static const TRQRPDKeyTable<TRQRPDCheckoutWithTokenRequest>& keyTable();

    std::string relativeURL() const override;
    std::vector<std::string> getArraysOfKeys() const override { return trqrpdmodel::keys(keyTable()); }
    nlohmann::json dictionaryRepresentation() const override;
    // The ids, the preferred language and "feature" "checkoutwithtoken"; no
    // token or key.
    nlohmann::json logInfo() const override;

    using TransactionDetails = TRQRPDCheckoutWithTokenTransactionDetails;
    const std::shared_ptr<TransactionDetails>& transactionDetails() const { return transactionDetails_; }
    void setTransactionDetails(std::shared_ptr<TransactionDetails> details);
    void setTransactionDetails(const nlohmann::json& dictionary);

    const std::shared_ptr<TRQRPDPairingIntegration>& pairingIntegrationModel() const { return pairing_; }
    void setPairingIntegrationModel(std::shared_ptr<TRQRPDPairingIntegration> pairing);
    void setPairingIntegrationModel(const nlohmann::json& dictionary);

    std::optional<std::string> merchantAppInstanceId;
    std::optional<std::string> merchantCheckoutIdentifier;
    std::optional<std::string> secureToken;
    std::optional<std::string> walletId;
    std::optional<std::string> preferredLanguage;
    std::optional<std::string> publicKey;
    std::optional<std::string> merchantCountryCode;
    std::optional<std::string> merchantName;
    std::optional<std::string> currencyNumber;
    std::optional<std::string> pairingAuthToken;
    nlohmann::json extensionPoint;  // any value; null when none
    bool supress3ds = false;
    bool expressCheckoutEnabled = false;

private:
    std::shared_ptr<TransactionDetails> transactionDetails_;
    std::shared_ptr<TRQRPDPairingIntegration> pairing_;
};
