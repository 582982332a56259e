// The library's stateless cryptographic primitives over the platform's
// secure random generator, certificate and trust objects, RSA key
// operations and AES cipher. Every user makes its own instance.
//
// Thread-safety: no state; every operation may run on any thread at once.
#pragma once

#include "TRQMerchant/RPD/Security/TRQRPDCrypto.h"

class TRQRPDCryptoImpl : public TRQRPDCrypto {
public:
    // `count` bytes from the secure generator; nothing when the count is
    // below 1 or the generator fails.
    std::optional<platform::Bytes> generateRandomValue(std::int32_t count) override;
    // 16, 24 or 32 random bytes for 128, 192 or 256 bits; another size gives
    // nothing and error 18105 "Invalid input"; a failed generator nothing
    // and no error.
    std::optional<platform::Bytes> generateAESKey(std::int32_t keySizeInBits, ErrorPlace error) override;
    // The public key of the DER certificate, taken from a trust object of
    // that one certificate under the basic X.509 policy (not evaluated);
    // nullptr when the bytes are no certificate. `error` is never written.
    platform::PublicKeyPtr rsaPublicKeyFromX509Certificate(const platform::Bytes& certificate,
                                                           ErrorPlace error) override;
    // The key straight from a certificate object of the DER bytes.
    platform::PublicKeyPtr rsaPublicKeyFromX509CertificatePEM(const platform::Bytes& certificate, ErrorPlace error);

    std::optional<platform::Bytes> encryptWithAES(const platform::Bytes& data, const platform::Bytes& key,
                                                  const platform::Bytes& iv, std::uint32_t& padding) override;
    std::optional<platform::Bytes> decryptWithAES(const platform::Bytes& data, const platform::Bytes& key,
                                                  const platform::Bytes& iv, std::uint32_t& padding) override;
    // Context 0 encrypts: PKCS#7 padding is appended here, and unless the
    // options word is exactly 2 (ECB) it is set to 0 (CBC, no cipher
    // padding). Context 1 decrypts with the word as given (1 strips the
    // padding). Nothing for empty data or key, an IV shorter than one block
    // (it is never read past its end), or any cipher failure.
    std::optional<platform::Bytes> encryptOrDecryptWithAES(const platform::Bytes& data, const platform::Bytes& key,
                                                           const platform::Bytes& iv, std::uint32_t context,
                                                           std::uint32_t& padding);

    // Blocks of (key size - 11) bytes, each encrypted into one key-size
    // block. Errors 18104 for empty data or no key, 18101 with the
    // platform's status when a block fails.
    std::optional<platform::Bytes> rsaEncrypt(const platform::Bytes& data, const platform::PublicKeyPtr& publicKey,
                                              std::uint32_t padding, ErrorPlace error) override;
    // Blocks of key-size bytes, each decrypted; of each block only the bytes
    // between its first and second zero byte are kept (after the only zero
    // byte when there is one; all when there is none), as the wallet's
    // tokens are text. Errors as for encryption.
    std::optional<platform::Bytes> rsaDecrypt(const platform::Bytes& data, const platform::PrivateKeyPtr& privateKey,
                                              std::uint32_t padding, ErrorPlace error) override;
};
