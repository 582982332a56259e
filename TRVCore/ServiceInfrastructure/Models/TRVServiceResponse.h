// The answer of a successful service call, and the base of the SDK's replies,
// which override dictionaryRepresentation(). The service manager fills it on
// the HTTP client's callback queue and hands it over; after that it belongs
// to the caller. Not synchronised.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "TRVCore/ServiceInfrastructure/Models/TRVServiceError.h"
#include "platform/foundation/Bytes.h"
#include "platform/foundation/URL.h"
#include "platform/net/HTTPURLResponse.h"

// Keys of a download's response object, as the platform's dictionary names them.
inline constexpr const char* kTRVServiceResponseDownloadResponseKey = "response";
inline constexpr const char* kTRVServiceResponseDownloadTargetURLKey = "targeturl";

// What a download delivers in place of a body: the HTTP response and the
// local file the body was written to.
struct TRVDownloadResponseObject {
    platform::HTTPURLResponsePtr response;
    platform::URL targeturl;
};

// Nothing, the raw body of a data exchange, a download's result, or the
// dictionary a response was filled from.
using TRVResponseObject = std::variant<std::monostate, platform::Bytes, TRVDownloadResponseObject, nlohmann::json>;

class TRVServiceResponse {
public:
    // Sets no field.
    TRVServiceResponse() = default;
    // As the default constructor: the data is not read.
    explicit TRVServiceResponse(const platform::Bytes& data);
    // Fills the response from a reply dictionary: the dictionary becomes the
    // response object, "success" (missing: false; null: unchanged) and
    // "result" ("ok" in any case sets success) give the flag, and every
    // element of "errors" becomes a TRVServiceError, in order.
    explicit TRVServiceResponse(const nlohmann::json& dictionary);

    virtual ~TRVServiceResponse() = default;

    // Nothing (null) in the base; replies of the SDK override it.
    virtual nlohmann::json dictionaryRepresentation() const;

    bool success = false;
    TRVResponseObject responseObject;
    std::vector<TRVServiceError> errors;
    std::map<std::string, std::string> headers;

    // The raw body when the response object is one, else nullptr.
    const platform::Bytes* body() const { return std::get_if<platform::Bytes>(&responseObject); }
    // A download's result when the response object is one, else nullptr.
    const TRVDownloadResponseObject* download() const {
        return std::get_if<TRVDownloadResponseObject>(&responseObject);
    }
};

using TRVServiceResponsePtr = std::shared_ptr<TRVServiceResponse>;
