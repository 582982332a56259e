// The wallet's answer to an address look-up: the document's language,
// country, address ("url") and name. Each member is read as it stands; a
// missing one or a JSON null leaves its field empty.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "TRQMerchant/ServiceInfrastructure/TRQServiceResponse.h"

class TRQRPDLegalContentURLResponse : public TRQServiceResponse {
public:
    TRQRPDLegalContentURLResponse() = default;

    static std::shared_ptr<TRQRPDLegalContentURLResponse> initWithDictionary(const nlohmann::json& dictionary);

    // "status" "Succeed", "url", "documentName" and "feature"; empty values
    // leave their key out.
    nlohmann::json logInfoForRequest(const std::optional<std::string>& feature) const override;

    std::optional<std::string> language;
    std::optional<std::string> country;
    std::optional<std::string> urlString;
    std::optional<std::string> documentName;
};
