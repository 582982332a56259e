// The initialize-pairing look-up: a GET whose path carries the express
// checkout context's merchant checkout id and merchant user id as the query
// parameters "checkoutId" and "userId". It has no body and sends only
// "Content-Type". Nothing in the library sends it yet.
#pragma once

#include <map>
#include <string>

#include "TRQMerchant/ServiceInfrastructure/TRQServiceRequest.h"

class TRQRPDInitPairingRequest : public TRQServiceRequest {
public:
    TRQRPDInitPairingRequest() = default;

    // "dataprov-apis/public/initializepairing?checkoutId=<id>&userId=<id>";
    // the ids are escaped as query values, so an id cannot add parameters.
    std::string relativeURL() const override;
    TRVCRUDOption getCRUDOption() const override { return TRVCRUDOption::Get; }
    std::map<std::string, std::string> requestHeaders() const override;
    // The context's instance and checkout ids and "feature"
    // "initializepairing?".
    nlohmann::json logInfo() const override;
};
