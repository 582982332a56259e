/*
 * Supplies the defaults that subclasses override; requestBody() ties them together by choosing a
 * body and passing it through the sealing hook.
 */
#include "TRVCore/ServiceInfrastructure/Models/TRVServiceRequest.h"

nlohmann::json TRVServiceRequest::dictionaryRepresentation() const { return nullptr; }

nlohmann::json TRVServiceRequest::secureParameter() const { return nullptr; }

nlohmann::json TRVServiceRequest::requestBody() const {
    nlohmann::json body = requestBody_.is_null() ? dictionaryRepresentation() : requestBody_;
    // Asks the virtual isSecure(), not the stored flag. A null body skips sealing, so overrides of
    // secureRequestData() called from here never receive null.
    if (isSecure() && !body.is_null()) {
        return secureRequestData(body);
    }
    return body;
}

nlohmann::json TRVServiceRequest::secureRequestData(const nlohmann::json& body) const { return body; }

bool TRVServiceRequest::isSecure() const { return true; }

std::string TRVServiceRequest::relativeURL() const { return relativeURL_; }

std::map<std::string, std::string> TRVServiceRequest::requestHeaders() const { return requestHeaders_; }
