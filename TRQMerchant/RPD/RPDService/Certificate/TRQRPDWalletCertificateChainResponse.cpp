/*
 * Reads the wallet's key reply into raw JSON members and a list of decoded certificates, leaving
 * out unusable entries instead of failing.
 */
#include "TRQMerchant/RPD/RPDService/Certificate/TRQRPDWalletCertificateChainResponse.h"

#include "platform/foundation/Base64.h"

namespace {

// An absent key and an explicit JSON null both come back as null, so callers can't tell them
// apart.
nlohmann::json member(const nlohmann::json& dictionary, const char* key) {
    const auto found = dictionary.find(key);
    return found == dictionary.end() ? nlohmann::json() : *found;
}

}  // namespace

std::shared_ptr<TRQRPDWalletCertificateChainResponse> TRQRPDWalletCertificateChainResponse::initWithDictionary(
    const nlohmann::json& dictionary) {
    auto reply = std::make_shared<TRQRPDWalletCertificateChainResponse>();
    // The reply is still returned, with an empty x5c, which the certificate manager treats as a
    // failed download.
    if (!dictionary.is_object()) {
        return reply;
    }
    reply->key_ops = member(dictionary, "key_ops");
    reply->kty = member(dictionary, "kty");
    reply->use = member(dictionary, "use");
    reply->alg = member(dictionary, "alg");
    reply->kid = member(dictionary, "kid");
    reply->x5u = member(dictionary, "x5u");
    reply->x5t = member(dictionary, "x5t");
    const nlohmann::json chain = member(dictionary, "x5c");
    if (chain.is_array()) {
        for (const auto& entry : chain) {
            // get_ref throws on a value of another type, so non-strings are skipped first. For
            // example, ["AQI=", 5, "?"] leaves one entry, the bytes 1 and 2.
            if (!entry.is_string()) {
                continue;
            }
            if (auto decoded = platform::base64Decode(entry.get_ref<const std::string&>())) {
                reply->x5c.push_back(std::move(*decoded));
            }
        }
    }
    return reply;
}
