// The answer of the initialize-pairing look-up: the pairing transaction id
// as sent. A plain record, not a service reply.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class TRQRPDInitPairingResponse {
public:
    TRQRPDInitPairingResponse() = default;

    static std::shared_ptr<TRQRPDInitPairingResponse> initWithDictionary(const nlohmann::json& dictionary);
    // {"status": "Succeed", "feature": feature}.
    nlohmann::json logInfoForRequest(const std::optional<std::string>& feature) const;

    std::optional<std::string> pairingTransactionId;
};
