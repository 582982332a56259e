/*
 * Supplies what service requests share: headers, encrypted bodies, path pieces and log entries
 * with personal data masked. A body passes from secureRequestData() through encryptPayload() to
 * the encrypter, and a failure on the way comes back as JSON null. Log entries leave out absent
 * values and name the request by the last piece of its relative URL. The locale is read from the
 * SDK context each time the headers are built, so a new configuration shows in the next request.
 */
#include "TRQMerchant/ServiceInfrastructure/TRQServiceRequest.h"

#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/RPD/Constants/TRQRPDServiceConstants.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/ServiceInfrastructure/TRQServiceRequestEncrypter.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQConstants.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/URLEncoding.h"

namespace {

// The masked local part keeps two characters, so shorter ones hide wholly.
constexpr std::size_t kShortestMaskableLocalPart = 3;
// Numbers shorter than this are replaced whole instead of being passed to the mask.
constexpr std::size_t kShortestMaskablePhoneNumber = 3;
constexpr const char* kHiddenLocalPart = "*****";
constexpr const char* kHiddenPhoneNumber = "**";

}  // namespace

std::map<std::string, std::string> TRQServiceRequest::requestHeaders() const {
    std::map<std::string, std::string> headers{{kTRQRPDServiceContentTypeKey, kTRQRPDServiceApplicationJsonKey}};
    auto configuration = TRQMerchantSDKContext::context().configuration();
    if (configuration && configuration->locale()) {
        // Every underscore is replaced, so "zh_Hant_TW" is sent as "zh-Hant-TW". Without a
        // configured locale the header is left out.
        headers[kTRQRPDServiceLocaleKey] =
            platform::text::replacingOccurrences(configuration->locale()->identifier(), "_", "-");
    }
    return headers;
}

nlohmann::json TRQServiceRequest::encryptPayload(const nlohmann::json& body,
                                                 std::optional<platform::Error>& error) const {
    return TRQServiceRequestEncrypter().encryptRequestPayload(body, error);
}

nlohmann::json TRQServiceRequest::secureRequestData(const nlohmann::json& body) const {
    std::optional<platform::Error> error;
    nlohmann::json envelope = encryptPayload(body, error);
    if (error) {
        // Becomes a JSON null, not an empty object, so callers must test for null before sending.
        // The error itself goes no further than this method.
        return nullptr;
    }
    return envelope;
}

// Leaves the locale out even when one is configured, unlike requestHeaders().
std::map<std::string, std::string> TRQServiceRequest::contentTypeOnlyHeaders() {
    return {{kTRQRPDServiceContentTypeKey, kTRQRPDServiceApplicationJsonKey}};
}

std::string TRQServiceRequest::pathComponent(std::string_view text) {
    return platform::percentEncode(text, platform::URLCharacterSet::user);
}

std::optional<std::string> TRQServiceRequest::lastPathComponent(std::string_view path) {
    // Trailing slashes go first, so "v1/cards/" gives "cards". A path of slashes alone ends up
    // empty and gives nothing.
    while (!path.empty() && path.back() == '/') {
        path.remove_suffix(1);
    }
    const auto slash = path.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (last.empty()) {
        return std::nullopt;
    }
    return std::string(last);
}

nlohmann::json TRQServiceRequest::logDictionary(
    std::initializer_list<std::pair<const char*, std::optional<std::string>>> entries) {
    nlohmann::json info = nlohmann::json::object();
    for (const auto& [key, value] : entries) {
        // An absent value leaves its key out, while an empty string is still logged. If a key
        // comes twice, the later value stays.
        if (value) {
            info[key] = *value;
        }
    }
    return info;
}

nlohmann::json TRQServiceRequest::merchantLogInfo(const std::optional<std::string>& merchantAppInstanceId,
                                                  const std::optional<std::string>& merchantCheckoutIdentifier,
                                                  const std::optional<std::string>& preferredLanguage) const {
    return logDictionary({{"merchantAppInstanceId", merchantAppInstanceId},
                          {"merchantCheckoutIdentifier", merchantCheckoutIdentifier},
                          {"preferredLanguage", preferredLanguage},
                          {kLogFeature, lastPathComponent(relativeURL())}});
}

std::string TRQServiceRequest::maskedEmailForLog(const std::optional<std::string>& email) {
    const std::string address = email.value_or("");
    const auto at = address.find('@');
    // Without an "@" the whole text counts as the local part.
    const std::string local = address.substr(0, at);
    std::string masked = TRQRPDUtils::maksedEmail(address);
    // A local part of characters the mask keeps would go out as it is.
    if (platform::text::length16(local) < kShortestMaskableLocalPart || masked == address) {
        return at == std::string::npos ? kHiddenLocalPart : kHiddenLocalPart + address.substr(at);
    }
    return masked;
}

std::string TRQServiceRequest::maskedPhoneNumberForLog(const std::optional<std::string>& phoneNumber) {
    const std::string number = phoneNumber.value_or("");
    // An absent number counts as empty and is hidden the same way as "12".
    if (platform::text::length16(number) < kShortestMaskablePhoneNumber) {
        return kHiddenPhoneNumber;
    }
    return TRQRPDUtils::maskedPhoneNumber(number);
}
