// Asks the wallet for its encryption certificate. A plain JSON POST, the
// only wallet request that is not sealed (the envelope needs the answer),
// with no "locale" header, no activity indicator and no log dictionary.
//
// Body: the full form of the key list, so {"walletId": "101"} as the
// download sends it.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/Model/TRQRPDModel.h"
#include "TRQMerchant/ServiceInfrastructure/TRQServiceRequest.h"

class TRQRPDWalletCertificateChainRequest : public TRQServiceRequest {
public:
    TRQRPDWalletCertificateChainRequest() = default;

    static std::shared_ptr<TRQRPDWalletCertificateChainRequest> initWithDictionary(const nlohmann::json& dictionary) {
        return trqrpdmodel::filled<TRQRPDWalletCertificateChainRequest>(dictionary);
    }
    static const TRQRPDKeyTable<TRQRPDWalletCertificateChainRequest>& keyTable();

    std::string relativeURL() const override;
    // {"Content-Type": "application/json"} only.
    std::map<std::string, std::string> requestHeaders() const override;
    bool isSecure() const override { return false; }
    bool shouldShowIndicator() const override { return false; }
    std::vector<std::string> getArraysOfKeys() const override { return trqrpdmodel::keys(keyTable()); }
    nlohmann::json dictionaryRepresentation() const override;

    std::optional<std::string> walletId;
};
