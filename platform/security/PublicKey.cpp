#include "platform/security/PublicKey.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

namespace platform {

namespace {

// The key's SubjectPublicKeyInfo DER, empty when it cannot be encoded.
Bytes encodeSPKI(EVP_PKEY* key) {
    int length = i2d_PUBKEY(key, nullptr);
    if (length <= 0) {
        return {};
    }
    Bytes der(static_cast<std::size_t>(length));
    unsigned char* out = der.data();
    if (i2d_PUBKEY(key, &out) != length) {
        return {};
    }
    return der;
}

}  // namespace

std::shared_ptr<const PublicKey> PublicKey::fromSubjectPublicKeyInfoDER(const Bytes& der) {
    if (der.empty()) {
        return nullptr;
    }
    const unsigned char* in = der.data();
    EVP_PKEY* key = d2i_PUBKEY(nullptr, &in, static_cast<long>(der.size()));
    if (key == nullptr) {
        return nullptr;
    }
    if (in != der.data() + der.size()) {
        EVP_PKEY_free(key);
        return nullptr;
    }
    // Re-encoded, so equal keys compare equal whatever the input's form.
    Bytes spki = encodeSPKI(key);
    if (spki.empty()) {
        EVP_PKEY_free(key);
        return nullptr;
    }
    return std::make_shared<const PublicKey>(ConstructorTag{}, key, std::move(spki));
}

std::shared_ptr<const PublicKey> PublicKey::fromHandle(evp_pkey_st* key) {
    if (key == nullptr) {
        return nullptr;
    }
    Bytes spki = encodeSPKI(key);
    if (spki.empty()) {
        return nullptr;
    }
    // A private key handed in is kept as its public half only.
    return fromSubjectPublicKeyInfoDER(spki);
}

PublicKey::PublicKey(ConstructorTag, evp_pkey_st* key, Bytes spki) : key_(key), spki_(std::move(spki)) {}

PublicKey::~PublicKey() { EVP_PKEY_free(key_); }

PublicKey::Type PublicKey::type() const {
    switch (EVP_PKEY_get_base_id(key_)) {
        case EVP_PKEY_RSA:
        case EVP_PKEY_RSA_PSS:
            return Type::rsa;
        case EVP_PKEY_EC:
            return Type::ec;
        default:
            return Type::other;
    }
}

std::size_t PublicKey::sizeInBits() const {
    int bits = EVP_PKEY_get_bits(key_);
    return bits > 0 ? static_cast<std::size_t>(bits) : 0;
}

}  // namespace platform
