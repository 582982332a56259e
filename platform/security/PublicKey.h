// A public key (RSA or EC) as the platform's key objects hold one: taken from
// a certificate or trust, or read from SubjectPublicKeyInfo DER. Keys are
// compared by their key material, so two certificates carrying the same key
// give equal keys; the pinning policy relies on that.
//
// Immutable once made; a const PublicKey may be shared between threads.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/foundation/Bytes.h"

struct evp_pkey_st;

namespace platform {

class PublicKey {
    struct ConstructorTag {
        explicit ConstructorTag() = default;
    };

public:
    enum class Type { rsa, ec, other };

    // The key encoded as SubjectPublicKeyInfo DER; nullptr when the bytes are
    // not one (or hold trailing data).
    static std::shared_ptr<const PublicKey> fromSubjectPublicKeyInfoDER(const Bytes& der);

    // An RSA key encoded as PKCS#1 RSAPublicKey DER (modulus and exponent),
    // the form the keychain hands out for RSA public keys; nullptr when the
    // bytes are not one.
    static std::shared_ptr<const PublicKey> fromRSAPublicKeyDER(const Bytes& der);

    // A key sharing the OpenSSL key `key` (its reference count is raised), for
    // the platform layer's own key stores and ciphers; nullptr for a null key
    // or one without a public part.
    static std::shared_ptr<const PublicKey> fromHandle(evp_pkey_st* key);

    PublicKey(ConstructorTag, evp_pkey_st* key, Bytes spki);
    ~PublicKey();
    PublicKey(const PublicKey&) = delete;
    PublicKey& operator=(const PublicKey&) = delete;

    Type type() const;
    // Size of the key in bits (modulus for RSA, field for EC).
    std::size_t sizeInBits() const;
    // Bytes of one RSA block (the modulus length); for EC the signature size.
    std::size_t blockSize() const;
    // For an RSA key its PKCS#1 RSAPublicKey DER; empty for other keys.
    Bytes rsaPublicKeyDER() const;
    // The key as SubjectPublicKeyInfo DER; equal keys give equal bytes.
    const Bytes& subjectPublicKeyInfoDER() const { return spki_; }

    // The OpenSSL key, owned by this object; for the platform layer's own
    // ciphers. Must not be freed or changed.
    evp_pkey_st* handle() const { return key_; }

    // Equal key material (same type and same encoded key).
    bool operator==(const PublicKey& other) const { return spki_ == other.spki_; }
    // An order by encoded key, so keys can fill ordered sets.
    bool operator<(const PublicKey& other) const { return spki_ < other.spki_; }

private:
    evp_pkey_st* key_;
    Bytes spki_;
};

using PublicKeyPtr = std::shared_ptr<const PublicKey>;

}  // namespace platform
