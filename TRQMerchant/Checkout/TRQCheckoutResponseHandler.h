// Reads the URL with which the wallet reopens the merchant app after a web
// checkout: whether it is a wallet result at all, of which kind, and its
// result values for the checkout controller.
//
// A URL is a wallet result when its query has an item named "fdstatus" (a
// web result whose query items are the values), else one named
// "transactionInfo" (an app result: base64 of a JSON object), else one named
// "error" (base64 of a JSON object with "errormessage"). Only item names
// count: a merchant link whose query merely contains one of these words in
// a value or in a longer name is left to the app.
//
// Thread safety: none of its own; the SDK context makes it on the caller's
// thread and hands it to the checkout controller on the main queue.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/foundation/URL.h"

inline constexpr const char* kCoreWebCheckoutInfo = "fdstatus";
inline constexpr const char* kCoreTransactionInfo = "transactionInfo";
inline constexpr const char* kCoreErrorInfo = "error";
inline constexpr const char* kUniversalLinkInfoTypeKey = "universallinkInfoType";

// The kind of a return URL.
enum class TRQCheckoutResponseInfoType : std::int64_t {
    None = -1,
    AppResult = 0,
    WebResult = 1,
    Error = 2,
};

class TRQCheckoutResponseHandler {
public:
    // responseURL is the URL written as `urlString`, nothing when it is no
    // URL; the kind is None.
    explicit TRQCheckoutResponseHandler(std::string_view urlString);
    // The same for a URL the caller already holds (nothing: no URL).
    explicit TRQCheckoutResponseHandler(std::optional<platform::URL> url) : responseURL_(std::move(url)) {}
    static TRQCheckoutResponseHandler initWithURL(std::string_view urlString) {
        return TRQCheckoutResponseHandler(urlString);
    }

    const std::optional<platform::URL>& responseURL() const { return responseURL_; }
    void setResponseURL(std::optional<platform::URL> url) { responseURL_ = std::move(url); }
    TRQCheckoutResponseInfoType checkoutResponseType() const { return checkoutResponseType_; }
    void setCheckoutResponseType(TRQCheckoutResponseInfoType type) { checkoutResponseType_ = type; }

    // Classifies responseURL and stores the kind; true for a wallet result.
    bool isFendrelRequest();
    // The kind of `url` (the classification alone).
    static TRQCheckoutResponseInfoType checkCheckoutResponseType(const platform::URL& url);

    // The result values of the stored kind, always a JSON object: the query
    // items of a web result; the decoded object of an app result with
    // "universallinkInfoType" = 0; the decoded object of an error. Empty for
    // None and for anything that does not decode to a JSON object.
    nlohmann::json getResponseParameters() const;
    nlohmann::json appCheckoutResponseParameters() const;
    nlohmann::json webCheckoutResponseParameters() const;
    nlohmann::json errorResponseParameters() const;

    // The query as written with the item-starting "key=" removed (the
    // first one); everything else stays. Empty when no item starts so.
    std::string getEncodedResponseStringFor(std::string_view key) const;

private:
    // The decoded JSON object after "key="; nothing when it is not one.
    std::optional<nlohmann::json> decodedObjectFor(std::string_view key) const;

    std::optional<platform::URL> responseURL_;
    TRQCheckoutResponseInfoType checkoutResponseType_ = TRQCheckoutResponseInfoType::None;
};
