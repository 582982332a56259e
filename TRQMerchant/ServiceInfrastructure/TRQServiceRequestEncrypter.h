// Seals a wallet request body in its envelope: the compact JSON of the body
// encrypted with AES-256-CBC (PKCS#7 padding) under a fresh random key and
// IV, the key encrypted with the RSA public key of the stored wallet
// encryption certificate (PKCS#1 v1.5), and the three results in standard
// base64 beside the wallet id:
//   {"payload", "dataEncryptionIV", "dataEncryptionKey", "walletId": "101"}.
//
// One encrypter seals one body and is then dropped; nothing is kept between
// requests. No key, IV or plain body appears in any error it reports.
//
// Thread safety: runs synchronously on the thread that starts the wallet
// operation; an instance is not shared.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "TRQMerchant/RPD/Security/TRQRPDCrypto.h"
#include "platform/foundation/Bytes.h"
#include "platform/foundation/Error.h"

class TRQServiceRequestEncrypter {
public:
    // With a TRQRPDCryptoImpl of its own.
    TRQServiceRequestEncrypter();

    // The envelope of `body`, or null with `error` set: 18104 without a
    // usable certificate, 18101 when RSA fails (both as the crypto
    // primitives write them), else 10005 when no key, IV, JSON or cipher
    // text comes about. `error` must be supplied clear.
    nlohmann::json encryptRequestPayload(const nlohmann::json& body, std::optional<platform::Error>& error);
    // `key` encrypted with the stored certificate's public key; nothing
    // with `error` set on failure. An absent key gives nothing and leaves
    // `error` alone.
    std::optional<platform::Bytes> encryptKey(const std::optional<platform::Bytes>& key,
                                              std::optional<platform::Error>& error);
    // The envelope of the cipher text, IV and encrypted key.
    static nlohmann::json base64Encoded(const platform::Bytes& cipherText, const platform::Bytes& iv,
                                        const platform::Bytes& kek);
    // 16 random bytes; nothing when the generator fails.
    std::optional<platform::Bytes> IV();
    // A random 256-bit key; nothing when the generator fails.
    std::optional<platform::Bytes> AESKey(std::optional<platform::Error>& error);
    // The body as compact JSON; nothing for a body that is not an object.
    static std::optional<std::string> jsonPayload(const nlohmann::json& body);
    // Error 10005 of TRQRPDServiceErrorDomain with the text of
    // "sdk_err_internal_failure".
    static platform::Error encryptionError();

    const std::shared_ptr<TRQRPDCrypto>& cryptoAPI() const { return cryptoAPI_; }
    void setCryptoAPI(std::shared_ptr<TRQRPDCrypto> cryptoAPI) { cryptoAPI_ = std::move(cryptoAPI); }

private:
    std::shared_ptr<TRQRPDCrypto> cryptoAPI_;
};
