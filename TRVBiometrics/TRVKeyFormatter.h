// Turns an RSA public key's PKCS#1 RSAPublicKey bytes into the base64 of the
// SubjectPublicKeyInfo the wallet server reads (rsaEncryption with NULL
// parameters). Pure; any thread.
#pragma once

#include <string>

#include "platform/foundation/Bytes.h"

class TRVKeyFormatter {
public:
    TRVKeyFormatter() = delete;

    // Standard base64 without line breaks of: SEQUENCE { the 15-byte
    // rsaEncryption AlgorithmIdentifier, BIT STRING { 0x00, the key } },
    // lengths in DER's definite form.
    static std::string rsaPublicKeyToASN1(const platform::Bytes& publicKeyBits);
};
