/*
 * Builds the merchant's checkout result from a dictionary that may use the web or the express
 * spelling of its keys. Each field is looked up on its own, so a missing one does not affect the
 * others, and a dictionary that is not an object leaves all the texts empty but keeps the type.
 */
#include "TRQMerchant/Checkout/Models/TRQCheckoutResponse.h"

namespace {

// The value under `key` unless it is missing or null.
std::optional<std::string> valueFor(const nlohmann::json& dictionary, const char* key) {
    if (!dictionary.is_object()) {
        return std::nullopt;
    }
    const auto it = dictionary.find(key);
    if (it == dictionary.end() || it->is_null()) {
        return std::nullopt;
    }
    // A number such as 42 becomes "42"; calling get for a string on it would throw.
    return it->is_string() ? it->get<std::string>() : it->dump();
}

std::string orNull(const std::optional<std::string>& value) { return value ? *value : "(null)"; }

}  // namespace

TRQCheckoutResponse::TRQCheckoutResponse(const nlohmann::json& dictionary, std::int64_t type) {
    cartId = valueFor(dictionary, kCheckoutResponseCartID);
    transactionId = valueFor(dictionary, kCheckoutResponseTransactionId);
    responseType = type;
    checkoutResourceURL = valueFor(dictionary, kCheckoutResponseCheckoutResourceURLWebKey);
    // The express key is read only when the web key gave nothing. An empty string under the web
    // key counts as a value and blocks the fallback; the pairing id below works alike.
    if (!checkoutResourceURL) {
        checkoutResourceURL = valueFor(dictionary, kRPDChekcoutResponseCheckoutResourceURL);
    }
    pairingTransactionID = valueFor(dictionary, KCheckoutResponsePairingToken);
    if (!pairingTransactionID) {
        pairingTransactionID = valueFor(dictionary, kRPDCheckoutResponsePairingTransactionId);
    }
    pairingUserID = valueFor(dictionary, kCheckoutResponseUserIdKey);
}

std::string TRQCheckoutResponse::description() const {
    return "Cart ID: " + orNull(cartId) + ", Checkout Resource URL: " + orNull(checkoutResourceURL) +
           ", Transaction ID: " + orNull(transactionId) + ", Response Type: " + std::to_string(responseType) +
           ", Pairing Transaction ID: " + orNull(pairingTransactionID) + ", User ID: " + orNull(pairingUserID);
}
