// Posts the legal-document versions a user accepted. A sealed POST with the
// headers "Content-Type" and "locale" and the activity indicator.
//
// Body: the sparse form of the key list, so a field without a value leaves
// its member out; the versions go out as "acceptedTermsOfUseVersion" and
// "acceptedPrivacyPolicyVersion".
#pragma once

#include <optional>
#include <string>

#include "TRQMerchant/RPD/Model/TRQRPDModel.h"
#include "TRQMerchant/ServiceInfrastructure/TRQServiceRequest.h"

class TRQRPDUpdateTnCRequest : public TRQServiceRequest {
public:
    TRQRPDUpdateTnCRequest() = default;

    static const TRQRPDKeyTable<TRQRPDUpdateTnCRequest>& keyTable();

    std::string relativeURL() const override;
    std::vector<std::string> getArraysOfKeys() const override { return trqrpdmodel::keys(keyTable()); }
    nlohmann::json dictionaryRepresentation() const override;
    // "merchantAppInstanceId" and "feature" "updatetnc"; never the token.
    nlohmann::json logInfo() const override;

    std::optional<std::string> merchantAppInstanceId;
    std::optional<std::string> secureToken;
    std::optional<std::string> termsOfUseVersion;
    std::optional<std::string> privacyPolicyVersion;
};
