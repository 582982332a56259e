/*
 * Makes private keys by generation or from PKCS#8 DER and encodes them back. The factories hand
 * their raw OpenSSL key to adopt(), which deals with a null from OpenSSL and builds the object.
 * The object then owns that key until its destructor, next to a public half made once at creation.
 */
#include "platform/security/PrivateKey.h"

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

namespace platform {

PrivateKeyPtr PrivateKey::adopt(EVP_PKEY* key) {
    if (key == nullptr) {
        return nullptr;
    }
    // fromHandle() builds a separate key from the encoded public half and does not take over
    // `key`, so the failure path below has to free it.
    auto publicKey = PublicKey::fromHandle(key);
    if (!publicKey) {
        EVP_PKEY_free(key);
        return nullptr;
    }
    return std::make_shared<const PrivateKey>(ConstructorTag{}, key, std::move(publicKey));
}

PrivateKeyPtr PrivateKey::generateRSA(std::size_t bits) {
    // Checked before the cast, so narrowing to unsigned int cannot change the size.
    if (bits < 512 || bits > 16384) {
        return nullptr;
    }
    return adopt(EVP_RSA_gen(static_cast<unsigned int>(bits)));
}

PrivateKeyPtr PrivateKey::generateECP256() { return adopt(EVP_EC_gen("P-256")); }

PrivateKeyPtr PrivateKey::fromPKCS8DER(const Bytes& der) {
    if (der.empty()) {
        return nullptr;
    }
    const unsigned char* in = der.data();
    PKCS8_PRIV_KEY_INFO* info = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &in, static_cast<long>(der.size()));
    if (info == nullptr) {
        return nullptr;
    }
    // The decoder moves `in` past what it read; bytes left after the structure make the input
    // invalid.
    const bool whole = in == der.data() + der.size();
    EVP_PKEY* key = whole ? EVP_PKCS82PKEY(info) : nullptr;
    PKCS8_PRIV_KEY_INFO_free(info);
    return adopt(key);
}

PrivateKey::PrivateKey(ConstructorTag, evp_pkey_st* key, PublicKeyPtr publicKey)
    : key_(key), publicKey_(std::move(publicKey)) {}

PrivateKey::~PrivateKey() { EVP_PKEY_free(key_); }

Bytes PrivateKey::pkcs8DER() const {
    PKCS8_PRIV_KEY_INFO* info = EVP_PKEY2PKCS8(key_);
    if (info == nullptr) {
        return {};
    }
    Bytes der;
    const int length = i2d_PKCS8_PRIV_KEY_INFO(info, nullptr);
    if (length > 0) {
        der.resize(static_cast<std::size_t>(length));
        // The encoder advances the pointer it is given, so it gets a copy.
        unsigned char* out = der.data();
        if (i2d_PKCS8_PRIV_KEY_INFO(info, &out) != length) {
            der.clear();
        }
    }
    PKCS8_PRIV_KEY_INFO_free(info);
    return der;
}

std::size_t PrivateKey::blockSize() const {
    const int size = EVP_PKEY_get_size(key_);
    return size > 0 ? static_cast<std::size_t>(size) : 0;
}

}  // namespace platform
