// Creates a wallet and pays in one call. A sealed POST.
//
// Body: the register-wallet request's body (an empty one without it), then
// "transactionDetails" (removed when none), "publicKey" (removed when
// empty), "supress3ds" (always), and "currencyNumber",
// "merchantCountryCode" and "merchantName" from this request (each removed
// when empty, so the inner request's merchant name never goes out alone).
// When the inner request enables express checkout, a pairing block made
// from the current merchant configuration replaces any other and is sent
// (unless it has no user id).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/Model/TRQRPDModel.h"
#include "TRQMerchant/RPD/Model/TRQRPDPairingIntegration.h"
#include "TRQMerchant/RPD/Model/TRQRPDTransactionDetails.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDRegisterWalletRequest.h"
#include "TRQMerchant/ServiceInfrastructure/TRQServiceRequest.h"

class TRQRPDRegisterAndCheckoutRequest : public TRQServiceRequest {
public:
    TRQRPDRegisterAndCheckoutRequest() = default;

    // The inner request filled from the whole dictionary, the transaction
    // details from "transactionDetails", and the outer values (and
    // "supress3ds" as a flag) from their keys.
    static std::shared_ptr<TRQRPDRegisterAndCheckoutRequest> initWithDictionary(const nlohmann::json& dictionary);
    static const TRQRPDKeyTable<TRQRPDRegisterAndCheckoutRequest>& keyTable();

    std::string relativeURL() const override;
    std::vector<std::string> getArraysOfKeys() const override { return trqrpdmodel::keys(keyTable()); }
    // Also makes the fresh pairing block the request's own (see above).
    nlohmann::json dictionaryRepresentation() const override;
    // The inner request's log dictionary with "amount" (the total) and
    // "feature" "registerandcheckout".
    nlohmann::json logInfo() const override;

    const std::shared_ptr<TRQRPDRegisterWalletRequest>& registerWalletRequest() const { return registerWallet_; }
    // Kept as given; nullptr gives an empty inner request.
    void setRegisterWalletRequest(std::shared_ptr<TRQRPDRegisterWalletRequest> request);
    // An inner request filled from the dictionary.
    void setRegisterWalletRequest(const nlohmann::json& dictionary);

    const std::shared_ptr<TRQRPDTransactionDetails>& transactionDetails() const { return transactionDetails_; }
    void setTransactionDetails(std::shared_ptr<TRQRPDTransactionDetails> details);
    void setTransactionDetails(const nlohmann::json& dictionary);

    const std::shared_ptr<TRQRPDPairingIntegration>& pairingIntegrationModel() const { return pairing_; }
    void setPairingIntegrationModel(std::shared_ptr<TRQRPDPairingIntegration> pairing) {
        pairing_ = std::move(pairing);
    }

    std::optional<std::string> publicKey;
    std::optional<std::string> merchantCountryCode;
    std::optional<std::string> merchantName;
    std::optional<std::string> currencyNumber;
    bool supress3ds = false;

private:
    std::shared_ptr<TRQRPDRegisterWalletRequest> registerWallet_;
    std::shared_ptr<TRQRPDTransactionDetails> transactionDetails_;
    // Replaced while the body is written, as above.
    mutable std::shared_ptr<TRQRPDPairingIntegration> pairing_;
};
