// The returning user's checkout, proven by one credential: the long-lived
// token (with the device's public key), the PIN or the password. A sealed
// POST.
//
// Body: the full form of the key list; then, in order,
// "termsAndConditionsAccepted", "transactionDetails", "expressCheckoutEnabled",
// "publicKey", "longLivedToken", "password", "supress3ds",
// "merchantCountryCode", "merchantName", "currencyNumber", "pin",
// "aemDetails" and "pairingIntegrationModel": flags always, every other entry
// removed when it has no value (a pairing block also without a user id).
// "pairingAuthToken" is never sent.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/Model/TRQRPDAEMDetails.h"
#include "TRQMerchant/RPD/Model/TRQRPDModel.h"
#include "TRQMerchant/RPD/Model/TRQRPDPairingIntegration.h"
#include "TRQMerchant/RPD/RPDService/Checkout/TRQRPDCheckoutWithPasswordTransactionDetails.h"
#include "TRQMerchant/ServiceInfrastructure/TRQServiceRequest.h"

class TRQRPDCheckoutWithPasswordRequest : public TRQServiceRequest {
public:
    TRQRPDCheckoutWithPasswordRequest() = default;

    static std::shared_ptr<TRQRPDCheckoutWithPasswordRequest> initWithDictionary(const nlohmann::json& dictionary) {
        return trqrpdmodel::filled<TRQRPDCheckoutWithPasswordRequest>(dictionary);
    }
    static const TRQRPDKeyTable<TRQRPDCheckoutWithPasswordRequest>& keyTable();

    std::string relativeURL() const override;
    std::vector<std::string> getArraysOfKeys() const override { return trqrpdmodel::keys(keyTable()); }
    nlohmann::json dictionaryRepresentation() const override;
    // The ids, the preferred language and "feature" "checkoutwithpassword";
    // no credential, token or key.
    nlohmann::json logInfo() const override;

    using TransactionDetails = TRQRPDCheckoutWithPasswordTransactionDetails;
    const std::shared_ptr<TransactionDetails>& transactionDetails() const { return transactionDetails_; }
    // Kept as given; nullptr gives new, unfilled details.
    void setTransactionDetails(std::shared_ptr<TransactionDetails> details);
    // New details filled from the dictionary (the card id only).
    void setTransactionDetails(const nlohmann::json& dictionary);

    const std::shared_ptr<TRQRPDAEMDetails>& aemDetails() const { return aemDetails_; }
    void setAemDetails(std::shared_ptr<TRQRPDAEMDetails> aemDetails);
    void setAemDetails(const nlohmann::json& dictionary);

    const std::shared_ptr<TRQRPDPairingIntegration>& pairingIntegrationModel() const { return pairing_; }
    // Kept as given; nullptr or a dictionary gives a new block filled from
    // it (without defaults).
    void setPairingIntegrationModel(std::shared_ptr<TRQRPDPairingIntegration> pairing);
    void setPairingIntegrationModel(const nlohmann::json& dictionary);

    std::optional<std::string> merchantAppInstanceId;
    std::optional<std::string> merchantCheckoutIdentifier;
    std::optional<std::string> walletId;
    std::optional<std::string> preferredLanguage;
    std::optional<std::string> password;
    std::optional<std::string> pin;
    std::optional<std::string> longLivedToken;
    std::optional<std::string> publicKey;
    std::optional<std::string> merchantCountryCode;
    std::optional<std::string> merchantName;
    std::optional<std::string> currencyNumber;
    std::optional<std::string> pairingAuthToken;
    nlohmann::json extensionPoint;  // a dictionary; null when none
    bool termsAndConditionsAccepted = false;
    bool expressCheckoutEnabled = false;
    bool supress3ds = false;

private:
    std::shared_ptr<TransactionDetails> transactionDetails_;
    std::shared_ptr<TRQRPDAEMDetails> aemDetails_;
    std::shared_ptr<TRQRPDPairingIntegration> pairing_;
};
