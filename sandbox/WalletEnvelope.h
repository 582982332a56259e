// The wallet's side of a sealed request body: opens the envelope
// {"payload", "dataEncryptionIV", "dataEncryptionKey", "walletId"} with the
// private key of the wallet encryption certificate, as the wallet server does
// before it reads a request.
//
// Pure functions over OpenSSL; safe from any thread.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace sandbox {

// The request JSON inside `envelope`: "dataEncryptionKey" (base64) decrypted
// with `privateKeyPEM` (RSA, PKCS#1 v1.5) must give a 32-byte key, which with
// "dataEncryptionIV" (base64, 16 bytes) opens "payload" (base64,
// AES-256-CBC, PKCS#7 padding) into one JSON document. Throws
// std::runtime_error naming the step that failed (never a key or plain
// text) when the envelope is malformed or does not open.
nlohmann::json openEnvelope(const nlohmann::json& envelope, std::string_view privateKeyPEM);

}  // namespace sandbox
