// Sign-in with the PIN of a remembered wallet. A sealed POST.
//
// Body: the full form of the key list ("pin" null when none is set), then
// "termsAndConditionsAccepted" (always) and "aemDetails" as its sparse
// dictionary (left out when never set).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/Model/TRQRPDAEMDetails.h"
#include "TRQMerchant/RPD/Model/TRQRPDModel.h"
#include "TRQMerchant/ServiceInfrastructure/TRQServiceRequest.h"

class TRQRPDSignInWithPinRequest : public TRQServiceRequest {
public:
    TRQRPDSignInWithPinRequest() = default;

    static std::shared_ptr<TRQRPDSignInWithPinRequest> initWithDictionary(const nlohmann::json& dictionary) {
        return trqrpdmodel::filled<TRQRPDSignInWithPinRequest>(dictionary);
    }
    static const TRQRPDKeyTable<TRQRPDSignInWithPinRequest>& keyTable();

    std::string relativeURL() const override;
    std::vector<std::string> getArraysOfKeys() const override { return trqrpdmodel::keys(keyTable()); }
    nlohmann::json dictionaryRepresentation() const override;
    // The ids, the preferred language and "feature" "signinwithpin".
    nlohmann::json logInfo() const override;
    // The request JSON without the PIN.
    std::string description() const;

    const std::shared_ptr<TRQRPDAEMDetails>& aemDetails() const { return aemDetails_; }
    // Keeps the caller's object; nullptr gives an empty one.
    void setAemDetails(std::shared_ptr<TRQRPDAEMDetails> aemDetails);
    void setAemDetails(const nlohmann::json& dictionary);

    std::optional<std::string> pin;
    std::optional<std::string> walletId;
    std::optional<std::string> merchantAppInstanceId;
    std::optional<std::string> merchantCheckoutIdentifier;
    std::optional<std::string> extensionPoint;
    std::optional<std::string> preferredLanguage;
    bool termsAndConditionsAccepted = false;

private:
    std::shared_ptr<TRQRPDAEMDetails> aemDetails_;
};
