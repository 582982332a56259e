// Stateless helpers of the foundation library: error and exception
// factories, the reachability test used at start-up, a decimal-exponent
// count, base64 JSON codecs and the URL string helpers. Safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/Decimal.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/InternalException.h"
#include "platform/foundation/URL.h"

// The foundation's own error domain and codes.
inline constexpr const char* TRVErrorDomain = "com.fendrel.checkout.core";
inline constexpr std::int64_t kTRVErrorCodeNetworkNotReachable = 10000;
inline constexpr std::int64_t kTRVErrorCodeFileDownloadFailed = 10005;

class TRVUtils {
public:
    TRVUtils() = delete;

    // A new exception with that name and reason (not raised).
    static platform::InternalException exceptionWithName(std::string name, std::string reason);
    // An error in TRVErrorDomain whose localized description is the reason.
    static platform::Error errorObjectWithCode(std::int64_t code, std::string reason);
    static platform::Error errorObjectWithDomain(std::string domain, std::int64_t code, std::string reason);

    // The text for the key in that string table of the library's bundle;
    // like every table look-up, a missing key gives the key itself.
    static std::string TRVNSLocalizedString(std::string_view key, std::string_view tableName);

    // Nothing while the internet is reachable; otherwise error 10000 with the
    // reason "trv_err_network_not_reachable" (a text key, not looked up here).
    static std::optional<platform::Error> isInternetConnectionAvailable();

    // The JSON decoded from base64 after the first "transactionInfo=";
    // nothing for an empty string or when any step fails.
    static std::optional<nlohmann::json> parseUserActivityQuery(std::string_view query);
    // Compact JSON as standard base64 without line breaks.
    static std::string encodedStringRequestFromObject(const nlohmann::json& object);

    // The count of characters after the first "." of the number's text.
    static std::int64_t exponent(const platform::Decimal& number);
    static std::int64_t exponent(double number);

    // The string with whitespace and newlines removed from both ends.
    static std::string sanitize(std::string_view string);
    // Base and path joined by one "/", one slash dropped on each side.
    static std::string buildFullURLFrom(std::string_view base, std::string_view relativePath);
    static std::optional<std::string> retrieveHostName(std::string_view urlString);
    static std::string retrieveRelativePath(std::string_view urlString);
    // The scheme followed by "://".
    static std::string retrieveScheme(std::string_view urlString);
    // The value of the first item named `name`; nothing when none.
    static std::optional<std::string> getValueFromQueryItem(std::string_view name,
                                                            const std::vector<platform::URLQueryItem>& items);
};
