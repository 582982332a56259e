// The base of every wallet reply: filled from the reply's JSON object by a
// key list (a present, non-null value sets its field; anything else leaves
// the field untouched), and a small dictionary for the remote log.
//
// Thread safety: built on the service client's callback queue and then
// handed to the caller; not synchronised.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TRVCore/ServiceInfrastructure/Models/TRVServiceResponse.h"

class TRQServiceResponse : public TRVServiceResponse {
public:
    // The class's key list; empty in the base.
    virtual std::vector<std::string> getArraysOfKeys() const { return {}; }
    // The dictionary written to the remote log on success; null in the base.
    virtual nlohmann::json logInfoForRequest(const std::optional<std::string>& feature) const;

    // {"status": "Succeed", "feature": feature}, "feature" only when given.
    static nlohmann::json succeededLogInfo(const std::optional<std::string>& feature);

protected:
    TRQServiceResponse() = default;
};
