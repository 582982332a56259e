/*
 * Stateless helpers for building errors, testing reachability, converting JSON to and from base64,
 * counting decimals and handling URL strings. The error factories form a chain: the code-only one
 * adds the library's domain and passes on to the general one, and the reachability test builds its
 * error through them. Both decimal counts end in the same text-based helper, so they depend on how
 * a number is printed. The parsing helpers report failure through an empty optional or plain
 * fallback text.
 */
#include "TRVCore/SupportingComponents/Utility/TRVUtils.h"

#include <charconv>

#include "platform/foundation/Base64.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/Text.h"
#include "platform/net/Reachability.h"

namespace {

constexpr std::string_view kTransactionInfoPrefix = "transactionInfo=";

// Example: "12.50" has 5 characters with the point at index 2, so 5 - 2 - 1 = 2; trailing zeros
// count. "12" has no point and gives 0.
std::int64_t digitsAfterPoint(std::string_view text) {
    const auto point = text.find('.');
    if (point == std::string_view::npos) {
        return 0;
    }
    return static_cast<std::int64_t>(text.size() - point - 1);
}

}  // namespace

platform::InternalException TRVUtils::exceptionWithName(std::string name, std::string reason) {
    return platform::InternalException(std::move(name), std::move(reason));
}

platform::Error TRVUtils::errorObjectWithCode(std::int64_t code, std::string reason) {
    return errorObjectWithDomain(TRVErrorDomain, code, std::move(reason));
}

platform::Error TRVUtils::errorObjectWithDomain(std::string domain, std::int64_t code, std::string reason) {
    return platform::Error::withDescription(std::move(domain), code, std::move(reason));
}

std::string TRVUtils::TRVNSLocalizedString(std::string_view key, std::string_view tableName) {
    const auto bundle = platform::Bundle::libraryBundle();
    // Without a bundle the caller gets empty text, not the key.
    if (!bundle) {
        return {};
    }
    return bundle->localizedString(key, "", tableName);
}

// The result reads the opposite way to the name: a filled optional means there is no connection.
std::optional<platform::Error> TRVUtils::isInternetConnectionAvailable() {
    const auto monitor = platform::Reachability::reachabilityForInternetConnection();
    if (monitor->currentReachabilityStatus() != platform::NetworkStatus::notReachable) {
        return std::nullopt;
    }
    return errorObjectWithCode(kTRVErrorCodeNetworkNotReachable, "trv_err_network_not_reachable");
}

std::optional<nlohmann::json> TRVUtils::parseUserActivityQuery(std::string_view query) {
    if (query.empty()) {
        return std::nullopt;
    }
    std::string text(query);
    // A query without the marker is decoded as it stands; of several markers, just the first is
    // removed.
    if (const auto at = text.find(kTransactionInfoPrefix); at != std::string::npos) {
        text.erase(at, kTransactionInfoPrefix.size());
    }
    const auto bytes = platform::base64Decode(text);
    if (!bytes) {
        return std::nullopt;
    }
    return platform::json::parse(platform::toString(*bytes));
}

std::string TRVUtils::encodedStringRequestFromObject(const nlohmann::json& object) {
    return platform::base64Encode(platform::json::dump(object));
}

std::int64_t TRVUtils::exponent(const platform::Decimal& number) { return digitsAfterPoint(number.stringValue()); }

std::int64_t TRVUtils::exponent(double number) {
    // The shortest text that reads back as the same double, as the
    // platform's number objects print themselves.
    char buffer[64];
    // The shortest form of a double takes at most 24 characters, so the buffer cannot overflow and
    // the error code needs no check.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    // An exponent form hides the real count of decimals: 0.0001 prints as "1e-04", which has no
    // point and would count as 0. Such numbers go through Decimal instead. Infinity and NaN
    // contain neither "e" nor a point and give 0.
    if (text.find('e') != std::string_view::npos) {
        return exponent(platform::Decimal::fromDouble(number));
    }
    return digitsAfterPoint(text);
}

std::string TRVUtils::sanitize(std::string_view string) { return platform::text::trimmed(string); }

// Example: "api/" and "/v1" give "api/v1", and so do "api" and "v1". A second slash on either side
// is kept, and two empty parts give "/".
std::string TRVUtils::buildFullURLFrom(std::string_view base, std::string_view relativePath) {
    if (!base.empty() && base.back() == '/') {
        base.remove_suffix(1);
    }
    if (!relativePath.empty() && relativePath.front() == '/') {
        relativePath.remove_prefix(1);
    }
    std::string url(base);
    url += '/';
    url += relativePath;
    return url;
}

std::optional<std::string> TRVUtils::retrieveHostName(std::string_view urlString) {
    const auto url = platform::URL::fromString(urlString);
    // An empty result covers both a string that does not parse and a URL that has no host.
    return url ? url->host() : std::nullopt;
}

std::string TRVUtils::retrieveRelativePath(std::string_view urlString) {
    const auto url = platform::URL::fromString(urlString);
    return url ? url->relativePath() : std::string();
}

std::string TRVUtils::retrieveScheme(std::string_view urlString) {
    const auto url = platform::URL::fromString(urlString);
    // A string that does not parse gives a bare "://", so testing the result for emptiness does
    // not detect failure.
    return (url ? url->scheme() : std::string()) + "://";
}

std::optional<std::string> TRVUtils::getValueFromQueryItem(std::string_view name,
                                                           const std::vector<platform::URLQueryItem>& items) {
    // With duplicate names the earliest item wins; names are compared exactly, including case.
    for (const auto& item : items) {
        if (item.name == name) {
            return item.value;
        }
    }
    return std::nullopt;
}
