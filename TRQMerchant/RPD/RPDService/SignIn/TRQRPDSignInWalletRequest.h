// Sign-in with e-mail address or mobile number and password. A sealed POST.
//
// Body: the full form of the key list, then "termsAndConditionsAccepted"
// (always), "userDetails" and "aemDetails" as their sparse dictionaries
// (left out when never set). The user's phone number goes out as digits.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/Model/TRQRPDAEMDetails.h"
#include "TRQMerchant/RPD/Model/TRQRPDModel.h"
#include "TRQMerchant/RPD/Model/TRQRPDUserDetail.h"
#include "TRQMerchant/ServiceInfrastructure/TRQServiceRequest.h"

class TRQRPDSignInWalletRequest : public TRQServiceRequest {
public:
    TRQRPDSignInWalletRequest() = default;

    static std::shared_ptr<TRQRPDSignInWalletRequest> initWithDictionary(const nlohmann::json& dictionary) {
        return trqrpdmodel::filled<TRQRPDSignInWalletRequest>(dictionary);
    }
    static const TRQRPDKeyTable<TRQRPDSignInWalletRequest>& keyTable();

    std::string relativeURL() const override;
    std::vector<std::string> getArraysOfKeys() const override { return trqrpdmodel::keys(keyTable()); }
    nlohmann::json dictionaryRepresentation() const override;
    // The ids, the preferred language, the masked e-mail address (else the
    // masked phone number) and "feature" "signin".
    nlohmann::json logInfo() const override;
    // The request JSON without the password.
    std::string description() const;

    const std::shared_ptr<TRQRPDUserDetail>& userDetails() const { return userDetails_; }
    // Keeps the caller's object, after its phone number was reduced to
    // digits in place; nullptr gives an empty user.
    void setUserDetails(std::shared_ptr<TRQRPDUserDetail> userDetails);
    // A new user filled from the dictionary, phone number as given.
    void setUserDetails(const nlohmann::json& dictionary);

    const std::shared_ptr<TRQRPDAEMDetails>& aemDetails() const { return aemDetails_; }
    void setAemDetails(std::shared_ptr<TRQRPDAEMDetails> aemDetails);
    void setAemDetails(const nlohmann::json& dictionary);

    std::optional<std::string> walletId;
    std::optional<std::string> merchantAppInstanceId;
    std::optional<std::string> merchantCheckoutIdentifier;
    std::optional<std::string> merchantName;
    std::optional<std::string> extensionPoint;
    std::optional<std::string> preferredLanguage;
    bool termsAndConditionsAccepted = false;

private:
    std::shared_ptr<TRQRPDUserDetail> userDetails_;
    std::shared_ptr<TRQRPDAEMDetails> aemDetails_;
};
