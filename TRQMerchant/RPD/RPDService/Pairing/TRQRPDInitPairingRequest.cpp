/*
 * Builds the initialize-pairing look-up from the shared service context; the request has no fields
 * of its own. The path and the log entry each take their own snapshot, so they can differ if the
 * context changes between the two calls.
 */
#include "TRQMerchant/RPD/RPDService/Pairing/TRQRPDInitPairingRequest.h"

#include "TRQMerchant/Checkout/Models/TRQCheckoutRequest.h"
#include "TRQMerchant/RPD/Constants/TRQRPDServiceConstants.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "platform/foundation/URLEncoding.h"

namespace {

std::string queryValue(const std::optional<std::string>& value) {
    // An absent id becomes an empty value, and its parameter stays in the path, as in
    // "checkoutId=&userId=42".
    return platform::percentEncode(value.value_or(""), platform::URLCharacterSet::queryItem);
}

}  // namespace

std::string TRQRPDInitPairingRequest::relativeURL() const {
    // Both ids come from one snapshot, so they belong to the same state of the context.
    const auto context = TRQRPDServiceContext::context().snapshot();
    // The path constant already ends in "?", so the first parameter follows it directly.
    return std::string(kRPDInitPairingRelativePath) + kTransactionCheckoutIdKey + "=" +
           queryValue(context.merchantCheckoutId) + "&" + kTransactionUserIdKey + "=" +
           queryValue(context.merchantUserId);
}

std::map<std::string, std::string> TRQRPDInitPairingRequest::requestHeaders() const {
    return {{kTRQRPDServiceContentTypeKey, kTRQRPDServiceApplicationJsonKey}};
}

nlohmann::json TRQRPDInitPairingRequest::logInfo() const {
    const auto context = TRQRPDServiceContext::context().snapshot();
    return logDictionary({{"merchantAppInstanceId", context.merchantInstanceId},
                          {"merchantCheckoutIdentifier", context.merchantCheckoutId},
                          {kLogFeature, lastPathComponent(kRPDInitPairingRelativePath)}});
}
