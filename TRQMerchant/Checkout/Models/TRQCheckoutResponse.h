// The result of a checkout as the merchant receives it through
// didFinishCheckout: the cart, checkout resource and transaction ids, the
// pairing token and user, and which kind of checkout produced it. The
// strategies build it from a result dictionary.
//
// Thread safety: a plain record; one thread at a time may change it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

enum class TRQCheckoutResponseType : std::int64_t {
    Express = 1,              // express checkout, wallet button, payment method
    WebCheckout = 2,          // web checkout types 1001 and 1004
    PairingOnly = 3,          // type 1002
    PairingWithCheckout = 4,  // types 1003 and 1005
};

// Keys of the result dictionary: the first five spell the web result's keys,
// the last two the express result's.
inline constexpr const char* kCheckoutResponseCartID = "cartId";
inline constexpr const char* kCheckoutResponseCheckoutResourceURLWebKey = "checkout_resource_url";
inline constexpr const char* kCheckoutResponseTransactionId = "transactionId";
inline constexpr const char* KCheckoutResponsePairingToken = "pairing_token";
inline constexpr const char* kCheckoutResponseUserIdKey = "userId";
inline constexpr const char* kRPDCheckoutResponsePairingTransactionId = "pairingTransactionId";
inline constexpr const char* kRPDChekcoutResponseCheckoutResourceURL = "checkoutResourceUrl";

class TRQCheckoutResponse {
public:
    TRQCheckoutResponse() = default;
    // Fields from `dictionary` (a missing or null value leaves a field
    // empty; the web key wins over the express one); `responseType` as given.
    // Values that are not strings are written as their JSON text rather than
    // dropped or trusted blindly.
    TRQCheckoutResponse(const nlohmann::json& dictionary, std::int64_t responseType);
    static TRQCheckoutResponse initWithDictionary(const nlohmann::json& dictionary, std::int64_t responseType) {
        return TRQCheckoutResponse(dictionary, responseType);
    }

    std::optional<std::string> cartId;
    std::optional<std::string> checkoutResourceURL;
    std::optional<std::string> transactionId;
    std::int64_t responseType = 0;
    std::optional<std::string> pairingTransactionID;
    std::optional<std::string> pairingUserID;

    // "Cart ID: ..., Checkout Resource URL: ..., Transaction ID: ..., Response
    // Type: n, Pairing Transaction ID: ..., User ID: ..."; absent strings
    // print as "(null)".
    std::string description() const;
};
