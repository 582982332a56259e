// A private key (RSA or EC) as the platform's key objects hold one: made by
// key-pair generation or read back from a key store. Its key material never
// leaves the platform layer except through pkcs8DER(), which exists for key
// stores that must keep it; nothing may log or show those bytes.
//
// Immutable once made; a const PrivateKey may be shared between threads.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/foundation/Bytes.h"
#include "platform/security/PublicKey.h"

struct evp_pkey_st;

namespace platform {

class PrivateKey {
    struct ConstructorTag {
        explicit ConstructorTag() = default;
    };

public:
    // A fresh RSA key of `bits` bits (public exponent 65537); nullptr when
    // OpenSSL refuses the size (below 512 or above 16384) or fails.
    static std::shared_ptr<const PrivateKey> generateRSA(std::size_t bits);
    // A fresh EC key on P-256; nullptr when OpenSSL fails.
    static std::shared_ptr<const PrivateKey> generateECP256();

    // The key encoded as unencrypted PKCS#8 DER; nullptr when the bytes are
    // not one. For key stores.
    static std::shared_ptr<const PrivateKey> fromPKCS8DER(const Bytes& der);

    PrivateKey(ConstructorTag, evp_pkey_st* key, PublicKeyPtr publicKey);
    ~PrivateKey();
    PrivateKey(const PrivateKey&) = delete;
    PrivateKey& operator=(const PrivateKey&) = delete;

    // The unencrypted PKCS#8 DER of the key, for key stores only; empty when
    // it cannot be encoded.
    Bytes pkcs8DER() const;

    // The public half.
    const PublicKeyPtr& publicKey() const { return publicKey_; }
    PublicKey::Type type() const { return publicKey_->type(); }
    std::size_t sizeInBits() const { return publicKey_->sizeInBits(); }
    // Bytes of one RSA block (the modulus length); for EC the signature size.
    std::size_t blockSize() const;

    // The OpenSSL key, owned by this object; for the platform layer's own
    // ciphers. Must not be freed or changed.
    evp_pkey_st* handle() const { return key_; }

private:
    // Takes ownership of `key`; nullptr (and the key freed) when its public
    // half cannot be read.
    static std::shared_ptr<const PrivateKey> adopt(evp_pkey_st* key);

    evp_pkey_st* key_;
    PublicKeyPtr publicKey_;
};

using PrivateKeyPtr = std::shared_ptr<const PrivateKey>;

}  // namespace platform
