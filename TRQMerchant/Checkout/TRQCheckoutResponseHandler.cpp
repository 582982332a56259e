/*
 * Sorts a return URL into a kind by the names of its query items, then turns that URL into a JSON
 * object of result values. Unless the kind is set by hand, isFendrelRequest() must run first: it
 * stores the kind that getResponseParameters() switches on, and while that is None the result is
 * an empty object. Web results are read straight from the query; app results and errors share one
 * marker search and one decoding step. Setting another URL leaves the stored kind as it was, so it
 * has to be classified again.
 */
#include "TRQMerchant/Checkout/TRQCheckoutResponseHandler.h"

#include <algorithm>
#include <vector>

#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "platform/foundation/URLComponents.h"

TRQCheckoutResponseHandler::TRQCheckoutResponseHandler(std::string_view urlString)
    : responseURL_(platform::URL::fromString(urlString)) {}

bool TRQCheckoutResponseHandler::isFendrelRequest() {
    checkoutResponseType_ = responseURL_ ? checkCheckoutResponseType(*responseURL_) : TRQCheckoutResponseInfoType::None;
    return checkoutResponseType_ != TRQCheckoutResponseInfoType::None;
}

TRQCheckoutResponseInfoType TRQCheckoutResponseHandler::checkCheckoutResponseType(const platform::URL& url) {
    const auto items = platform::URLComponents(url).queryItems();
    if (!items || items->empty()) {
        return TRQCheckoutResponseInfoType::None;
    }
    const auto hasItem = [&](std::string_view name) {
        return std::any_of(items->begin(), items->end(),
                           [&](const platform::URLQueryItem& item) { return item.name == name; });
    };
    // The order of the tests settles mixed queries: "fdstatus=1&error=x" is a WebResult because
    // this name is looked for first.
    if (hasItem(kCoreWebCheckoutInfo)) {
        return TRQCheckoutResponseInfoType::WebResult;
    }
    if (hasItem(kCoreTransactionInfo)) {
        return TRQCheckoutResponseInfoType::AppResult;
    }
    if (hasItem(kCoreErrorInfo)) {
        return TRQCheckoutResponseInfoType::Error;
    }
    return TRQCheckoutResponseInfoType::None;
}

nlohmann::json TRQCheckoutResponseHandler::getResponseParameters() const {
    switch (checkoutResponseType_) {
        case TRQCheckoutResponseInfoType::WebResult:
            return webCheckoutResponseParameters();
        case TRQCheckoutResponseInfoType::AppResult:
            return appCheckoutResponseParameters();
        case TRQCheckoutResponseInfoType::Error:
            return errorResponseParameters();
        case TRQCheckoutResponseInfoType::None:
            break;
    }
    return nlohmann::json::object();
}

nlohmann::json TRQCheckoutResponseHandler::appCheckoutResponseParameters() const {
    // What comes back is surely a JSON object, since decodedObjectFor() turns arrays and scalars
    // away; adding a member by key would throw on an array or a number.
    auto object = decodedObjectFor(kCoreTransactionInfo);
    if (!object) {
        return nlohmann::json::object();
    }
    (*object)[kUniversalLinkInfoTypeKey] = 0;
    return *object;
}

nlohmann::json TRQCheckoutResponseHandler::webCheckoutResponseParameters() const {
    return responseURL_ ? TRQUtils::queryParametersFromURL(*responseURL_) : nlohmann::json::object();
}

nlohmann::json TRQCheckoutResponseHandler::errorResponseParameters() const {
    return decodedObjectFor(kCoreErrorInfo).value_or(nlohmann::json::object());
}

std::string TRQCheckoutResponseHandler::getEncodedResponseStringFor(std::string_view key) const {
    const auto query = responseURL_ ? responseURL_->query() : std::nullopt;
    if (!query) {
        return {};
    }
    // With the key "error", the query "a=1&error=abc" matches at position 4 and loses the marker's
    // 6 characters, which gives "a=1&abc".
    const std::string marker = std::string(key) + "=";
    // Only an item's own name counts, as in the classification: "xerror=" or
    // a value holding "error=" is not the marker.
    for (std::size_t at = query->find(marker); at != std::string::npos; at = query->find(marker, at + 1)) {
        // Testing for position 0 first keeps at - 1 from wrapping around.
        if (at == 0 || (*query)[at - 1] == '&') {
            std::string text = *query;
            text.erase(at, marker.size());
            return text;
        }
    }
    return {};
}

std::optional<nlohmann::json> TRQCheckoutResponseHandler::decodedObjectFor(std::string_view key) const {
    // Empty stands for no URL, no query, no matching item, and also for a query that is nothing
    // but the marker, such as "error=".
    const std::string encoded = getEncodedResponseStringFor(key);
    if (encoded.empty()) {
        return std::nullopt;
    }
    auto object = TRQUtils::objectFromEncodedStringRequest(encoded);
    if (!object || !object->is_object()) {
        return std::nullopt;
    }
    return object;
}
