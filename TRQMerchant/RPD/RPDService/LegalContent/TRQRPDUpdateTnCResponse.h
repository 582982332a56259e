// The wallet's answer to the posting of accepted versions: a message that
// nothing reads, as it stands (a missing one or a JSON null leaves it
// empty).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "TRQMerchant/ServiceInfrastructure/TRQServiceResponse.h"

class TRQRPDUpdateTnCResponse : public TRQServiceResponse {
public:
    TRQRPDUpdateTnCResponse() = default;

    static std::shared_ptr<TRQRPDUpdateTnCResponse> initWithDictionary(const nlohmann::json& dictionary);

    // {"status": "Succeed", "feature": feature}.
    nlohmann::json logInfoForRequest(const std::optional<std::string>& feature) const override {
        return succeededLogInfo(feature);
    }

    std::optional<std::string> message;
};
