// The wallet's answer to a version look-up: the document's current version,
// the version a user must have accepted ("reacceptedVersion", the one the
// device keeps) and the locale. Each member is read as it stands; a missing
// one or a JSON null leaves its field empty.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "TRQMerchant/ServiceInfrastructure/TRQServiceResponse.h"

class TRQRPDLegalContentResponse : public TRQServiceResponse {
public:
    TRQRPDLegalContentResponse() = default;

    static std::shared_ptr<TRQRPDLegalContentResponse> initWithDictionary(const nlohmann::json& dictionary);

    // "status" "Succeed", both versions ("NotFound" for an empty one), the
    // locale when it has a value, and "feature".
    nlohmann::json logInfoForRequest(const std::optional<std::string>& feature) const override;

    std::optional<std::string> currentVersion;
    std::optional<std::string> reacceptedVersion;
    std::optional<std::string> locale;
};
