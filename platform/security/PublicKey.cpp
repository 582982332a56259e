/*
 * Builds public keys from SubjectPublicKeyInfo DER, PKCS#1 RSA DER or an OpenSSL key, and reports
 * their type, sizes and encodings. The three routes meet in fromSubjectPublicKeyInfoDER(): PKCS#1
 * input becomes an OpenSSL key, a handle becomes SubjectPublicKeyInfo bytes, and those bytes are
 * parsed into a key the object owns. The encoding stored beside it is what comparisons use.
 */
#include "platform/security/PublicKey.h"

#include <openssl/decoder.h>
#include <openssl/encoder.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

namespace platform {

namespace {

// The key's SubjectPublicKeyInfo DER, empty when it cannot be encoded.
Bytes encodeSPKI(EVP_PKEY* key) {
    // The first call, with no output buffer, only measures; the second writes and must report the
    // same length.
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
    // The parser stops at the end of the structure, so a pointer short of the buffer's end means
    // trailing bytes.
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

std::shared_ptr<const PublicKey> PublicKey::fromRSAPublicKeyDER(const Bytes& der) {
    if (der.empty()) {
        return nullptr;
    }
    EVP_PKEY* key = nullptr;
    // For RSA, "type-specific" selects the PKCS#1 RSAPublicKey form. The decoder keeps the address
    // of `key` and stores its result there when it runs.
    OSSL_DECODER_CTX* decoder =
        OSSL_DECODER_CTX_new_for_pkey(&key, "DER", "type-specific", "RSA", EVP_PKEY_PUBLIC_KEY, nullptr, nullptr);
    if (decoder == nullptr) {
        return nullptr;
    }
    const unsigned char* in = der.data();
    std::size_t left = der.size();
    // `left` counts the bytes not consumed; anything but zero refuses the input even though a key
    // was read.
    const bool decoded = OSSL_DECODER_from_data(decoder, &in, &left) == 1 && left == 0;
    OSSL_DECODER_CTX_free(decoder);
    if (!decoded || key == nullptr) {
        // Covers both a decoder that produced no key, as freeing null does nothing, and a key
        // refused for its trailing bytes.
        EVP_PKEY_free(key);
        return nullptr;
    }
    // The result holds its own parsed key, so the decoded one is released whether or not this
    // succeeds.
    auto publicKey = fromHandle(key);
    EVP_PKEY_free(key);
    return publicKey;
}

PublicKey::PublicKey(ConstructorTag, evp_pkey_st* key, Bytes spki) : key_(key), spki_(std::move(spki)) {}

PublicKey::~PublicKey() { EVP_PKEY_free(key_); }

PublicKey::Type PublicKey::type() const {
    switch (EVP_PKEY_get_base_id(key_)) {
        case EVP_PKEY_RSA:
        // An RSA-PSS key reports as rsa here, yet RSACipher refuses it, because its own check
        // accepts the plain RSA id alone.
        case EVP_PKEY_RSA_PSS:
            return Type::rsa;
        case EVP_PKEY_EC:
            return Type::ec;
        default:
            return Type::other;
    }
}

std::size_t PublicKey::blockSize() const {
    const int size = EVP_PKEY_get_size(key_);
    // Zero stands for a size OpenSSL cannot give; RSACipher refuses a key that reports it.
    return size > 0 ? static_cast<std::size_t>(size) : 0;
}

Bytes PublicKey::rsaPublicKeyDER() const {
    if (type() != Type::rsa) {
        return {};
    }
    // Starting from null makes the encoder allocate the buffer itself, so the bytes are copied out
    // and the buffer is released with OPENSSL_free.
    unsigned char* out = nullptr;
    std::size_t length = 0;
    OSSL_ENCODER_CTX* encoder =
        OSSL_ENCODER_CTX_new_for_pkey(key_, EVP_PKEY_PUBLIC_KEY, "DER", "type-specific", nullptr);
    if (encoder == nullptr) {
        return {};
    }
    Bytes der;
    if (OSSL_ENCODER_to_data(encoder, &out, &length) == 1 && out != nullptr) {
        der.assign(out, out + length);
    }
    OPENSSL_free(out);
    OSSL_ENCODER_CTX_free(encoder);
    return der;
}

std::size_t PublicKey::sizeInBits() const {
    int bits = EVP_PKEY_get_bits(key_);
    return bits > 0 ? static_cast<std::size_t>(bits) : 0;
}

}  // namespace platform
