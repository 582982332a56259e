// Creates a wallet for a new user with the user's details, the first card
// and the accepted legal versions. A sealed POST.
//
// Body: the full form of the key list; then, in order, "userDetails",
// "paymentCardDetails", "expressCheckoutEnabled", "credentialId",
// "acceptedTermsOfUseVersion", "acceptedPrivacyPolicyVersion",
// "pairingIntegrationModel" and "amount": the flag always, every other entry
// removed when it has no value (a pairing block also without a user id).
// The user's phone number goes out as digits.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/Model/TRQRPDAmount.h"
#include "TRQMerchant/RPD/Model/TRQRPDModel.h"
#include "TRQMerchant/RPD/Model/TRQRPDPairingIntegration.h"
#include "TRQMerchant/RPD/Model/TRQRPDPaymentCard.h"
#include "TRQMerchant/RPD/Model/TRQRPDUserDetail.h"
#include "TRQMerchant/ServiceInfrastructure/TRQServiceRequest.h"

class TRQRPDRegisterWalletRequest : public TRQServiceRequest {
public:
    TRQRPDRegisterWalletRequest() = default;

    static std::shared_ptr<TRQRPDRegisterWalletRequest> initWithDictionary(const nlohmann::json& dictionary) {
        return trqrpdmodel::filled<TRQRPDRegisterWalletRequest>(dictionary);
    }
    static const TRQRPDKeyTable<TRQRPDRegisterWalletRequest>& keyTable();

    std::string relativeURL() const override;
    std::vector<std::string> getArraysOfKeys() const override { return trqrpdmodel::keys(keyTable()); }
    nlohmann::json dictionaryRepresentation() const override;
    // The ids, the preferred language, "userDetails" as the masked e-mail
    // address and the masked phone number joined by ",", and "feature"
    // "registerwallet". No password, card number, security code or national
    // id.
    nlohmann::json logInfo() const override;

    const std::shared_ptr<TRQRPDUserDetail>& userDetails() const { return userDetails_; }
    // Keeps the caller's object, after its phone number was reduced to
    // digits in place; nullptr gives an empty user.
    void setUserDetails(std::shared_ptr<TRQRPDUserDetail> userDetails);
    // A new user filled from the dictionary, phone number as given.
    void setUserDetails(const nlohmann::json& dictionary);

    const std::shared_ptr<TRQRPDPaymentCard>& paymentCardDetails() const { return paymentCardDetails_; }
    void setPaymentCardDetails(std::shared_ptr<TRQRPDPaymentCard> card);
    void setPaymentCardDetails(const nlohmann::json& dictionary);

    const std::shared_ptr<TRQRPDPairingIntegration>& pairingIntegrationModel() const { return pairing_; }
    void setPairingIntegrationModel(std::shared_ptr<TRQRPDPairingIntegration> pairing);
    void setPairingIntegrationModel(const nlohmann::json& dictionary);

    std::shared_ptr<TRQRPDAmount> amount;
    std::optional<std::string> cardVerificationStatus;
    std::optional<std::string> merchantAppInstanceId;
    std::optional<std::string> walletId;
    std::optional<std::string> merchantCheckoutIdentifier;
    std::optional<std::string> preferredLanguage;
    std::optional<std::string> merchantName;
    std::optional<std::string> merchantUserId;
    std::optional<std::string> preAuthToken;
    std::optional<std::string> nationalId;
    std::optional<std::string> credentialId;
    std::optional<std::string> acceptedTermsOfUseVersion;
    std::optional<std::string> acceptedPrivacyPolicyVersion;
    nlohmann::json extensionPoint;  // any value; null when none
    bool expressCheckoutEnabled = false;

private:
    std::shared_ptr<TRQRPDUserDetail> userDetails_;
    std::shared_ptr<TRQRPDPaymentCard> paymentCardDetails_;
    std::shared_ptr<TRQRPDPairingIntegration> pairing_;
};
