// The interface of the library's cryptographic primitives: secure random
// bytes, AES keys, AES-CBC with the library's own PKCS#7 padding, an RSA
// public key from a DER certificate, and RSA over data of any length in
// blocks. Errors are of TRQRPDCryptoErrorDomain; one is written only when
// the caller passes a place for it.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/foundation/Bytes.h"
#include "platform/foundation/Error.h"
#include "platform/security/PrivateKey.h"
#include "platform/security/PublicKey.h"

inline constexpr const char* TRQRPDCryptoErrorDomain = "com.fendrel.trqmerchant.rpdcrypto.cryptoerror";

enum class TRQRPDCryptoErrorCode : std::int64_t {
    RSAOperationFailed = 18101,
    InvalidInput = 18104,
    InvalidKeySize = 18105,
};

inline constexpr const char* kTRQRPDCryptoEncryptionFailErrorMessage = "Encryption failed with error code: %i";
inline constexpr const char* kTRQRPDCryptoDecryptionFailErrorMessage = "Decryption failed with error code: %i";
inline constexpr const char* kTRQRPDCryptoNilPlainDataErrorMessage = "Input data either null or length is 0.";
inline constexpr const char* kTRQRPDCryptoNilPublicKeyErrorMessage = "Key is nil or empty.";

// The cipher-options word's bits (0: CBC without the cipher's own padding).
inline constexpr std::uint32_t kTRQRPDCryptoOptionPKCS7Padding = 1;
inline constexpr std::uint32_t kTRQRPDCryptoOptionECBMode = 2;
// The RSA padding code the library passes: PKCS#1 v1.5.
inline constexpr std::uint32_t kTRQRPDCryptoRSAPaddingPKCS1 = 1;

class TRQRPDCrypto {
public:
    using ErrorPlace = std::optional<platform::Error>*;

    virtual ~TRQRPDCrypto() = default;

    virtual std::optional<platform::Bytes> generateRandomValue(std::int32_t count) = 0;
    virtual std::optional<platform::Bytes> generateAESKey(std::int32_t keySizeInBits, ErrorPlace error) = 0;
    virtual platform::PublicKeyPtr rsaPublicKeyFromX509Certificate(const platform::Bytes& certificate,
                                                                   ErrorPlace error) = 0;
    // `padding` is the caller's own options word, which encryption may change.
    virtual std::optional<platform::Bytes> encryptWithAES(const platform::Bytes& data, const platform::Bytes& key,
                                                          const platform::Bytes& iv, std::uint32_t& padding) = 0;
    virtual std::optional<platform::Bytes> decryptWithAES(const platform::Bytes& data, const platform::Bytes& key,
                                                          const platform::Bytes& iv, std::uint32_t& padding) = 0;
    virtual std::optional<platform::Bytes> rsaEncrypt(const platform::Bytes& data,
                                                      const platform::PublicKeyPtr& publicKey, std::uint32_t padding,
                                                      ErrorPlace error) = 0;
    virtual std::optional<platform::Bytes> rsaDecrypt(const platform::Bytes& data,
                                                      const platform::PrivateKeyPtr& privateKey, std::uint32_t padding,
                                                      ErrorPlace error) = 0;
};
