/*
 * Builds an error from a decoded JSON reply, field by field, leaving defaults where a value does
 * not fit.
 */
#include "TRVCore/ServiceInfrastructure/Models/TRVServiceError.h"

#include "platform/foundation/JSON.h"

TRVServiceError::TRVServiceError(const nlohmann::json& dictionary) {
    if (const nlohmann::json* value = platform::json::find(dictionary, "code")) {
        if (value->is_string()) {
            code = value->get<std::string>();
        } else if (value->is_number()) {
            // A numeric code is kept as its JSON text, so 404 becomes "404".
            code = platform::json::dump(*value);
        }
    }
    message = platform::json::string(dictionary, "message");
    // A negative type is ignored and stays None, while 7 is stored although no enumerator has that
    // value.
    if (const auto kind = platform::json::integer(dictionary, "type"); kind && *kind >= 0) {
        type = static_cast<TRVServiceErrorType>(static_cast<std::uint32_t>(*kind));
    }
}
