// The wallet's answer to the certificate request: a JSON Web Key. Only
// "x5c" is read: its entries decoded from strict base64, in order, those
// that do not decode skipped; the first is the certificate the device keeps.
// The other members are kept as they stand (null when absent).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TRQMerchant/ServiceInfrastructure/TRQServiceResponse.h"
#include "platform/foundation/Bytes.h"

class TRQRPDWalletCertificateChainResponse : public TRQServiceResponse {
public:
    TRQRPDWalletCertificateChainResponse() = default;

    static std::shared_ptr<TRQRPDWalletCertificateChainResponse> initWithDictionary(const nlohmann::json& dictionary);

    // {"status": "Succeed", "feature": feature}.
    nlohmann::json logInfoForRequest(const std::optional<std::string>& feature) const override {
        return succeededLogInfo(feature);
    }

    nlohmann::json key_ops;
    nlohmann::json kty;
    nlohmann::json use;
    nlohmann::json alg;
    nlohmann::json kid;
    nlohmann::json x5u;
    // The decoded entries; empty when the member is absent, not a list, or
    // none of its entries decodes.
    std::vector<platform::Bytes> x5c;
    nlohmann::json x5t;
};
