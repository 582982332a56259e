// Sealing a request body for the test PKI's wallet encryption certificate
// with OpenSSL alone, as the device seals it: the JSON text encrypted with
// AES-CBC under a key (32 bytes for AES-256, 16 for AES-128) and an IV, the
// key wrapped with the certificate's RSA key (PKCS#1 v1.5), all in base64
// beside "walletId" "101".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace testsupport {

using Bytes = std::vector<std::uint8_t>;

// Standard base64 with padding and no line breaks.
std::string base64(const Bytes& bytes);

// {"payload", "dataEncryptionIV", "dataEncryptionKey", "walletId"} of `plain`.
nlohmann::json sealForWallet(const std::string& plain, const Bytes& key = Bytes(32, 0x5a),
                             const Bytes& iv = Bytes(16, 0x11));

}  // namespace testsupport
