// RSA encryption and decryption of one block at a time, as the platform's
// key operations do it: the caller splits longer data into blocks.
//
// Thread-safety: stateless; any thread, any number at once, also with the
// same key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/security/PrivateKey.h"
#include "platform/security/PublicKey.h"
#include "platform/security/SecurityStatus.h"

namespace platform {

// The platform's RSA padding codes.
enum class RSAPadding : std::uint32_t {
    none = 0,   // raw RSA: the block is exactly the key's block size
    pkcs1 = 1,  // PKCS#1 v1.5: at most block size - 11 bytes of data
};

inline constexpr std::size_t kRSAPKCS1Overhead = 11;

class RSACipher {
public:
    RSACipher() = delete;

    // Encrypts `plain` (one block's worth, see RSAPadding) under `key` into
    // `cipher`, whose capacity `cipherLength` gives on entry; on success it
    // holds the bytes written (the key's block size).
    // Failures: errSecParam for a key that is not RSA, an unknown padding,
    // data too long for one block or a buffer smaller than a block;
    // errSecAllocate when OpenSSL fails.
    static OSStatus encrypt(const PublicKey& key, std::uint32_t padding, std::span<const std::uint8_t> plain,
                            std::uint8_t* cipher, std::size_t& cipherLength);

    // Decrypts one block. `cipher` must be exactly one block. On success
    // `plainLength` holds the bytes written: the message without its padding.
    // Failures: errSecParam as for encrypt (and a block of another length);
    // errSecDecode when the block does not decrypt (wrong key, bad padding).
    static OSStatus decrypt(const PrivateKey& key, std::uint32_t padding, std::span<const std::uint8_t> cipher,
                            std::uint8_t* plain, std::size_t& plainLength);
};

}  // namespace platform
