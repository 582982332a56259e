// AES in CBC or ECB mode as the platform's one-shot symmetric cipher runs it:
// one call takes the whole input and writes the whole output. Padding is the
// caller's business unless it asks for PKCS#7 with kCipherOptionPKCS7Padding;
// OpenSSL's own padding is never used, so what the caller pads is exactly
// what is encrypted.
//
// Thread-safety: stateless; any thread, any number at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

enum class CipherOperation : std::uint32_t {
    encrypt = 0,
    decrypt = 1,
};

// Option bits; 0 is CBC without padding.
inline constexpr std::uint32_t kCipherOptionPKCS7Padding = 1;
inline constexpr std::uint32_t kCipherOptionECBMode = 2;

inline constexpr std::size_t kAESBlockSize = 16;

// The cipher's status codes, with the platform's values.
enum class CipherStatus : std::int32_t {
    success = 0,
    paramError = -4300,      // bad key length, unknown option bits
    bufferTooSmall = -4301,  // `moved` holds the size needed
    memoryFailure = -4302,
    alignmentError = -4303,  // input not whole blocks where it must be
    decodeError = -4304,     // PKCS#7 padding that does not check out
};

class SymmetricCipher {
public:
    SymmetricCipher() = delete;

    using IV = std::array<std::uint8_t, kAESBlockSize>;

    // Runs AES over `input` into `output`. The key's length selects AES-128,
    // -192 or -256 (16, 24 or 32 bytes). `iv` is the CBC initial block; null
    // means sixteen zero bytes; ECB ignores it.
    // Without kCipherOptionPKCS7Padding the input must be whole blocks. With
    // it, encryption appends PKCS#7 padding (1 to 16 bytes) and decryption
    // checks and strips it.
    // `output` may be the very buffer `input` is (in-place), but must not
    // overlap it otherwise.
    // On success returns success and sets `moved` to the bytes written. When
    // `output` is too small returns bufferTooSmall and sets `moved` to the
    // size needed; on other failures `moved` is 0. `output` may be written
    // even on failure.
    static CipherStatus aes(CipherOperation operation, std::uint32_t options, std::span<const std::uint8_t> key,
                            const IV* iv, std::span<const std::uint8_t> input, std::span<std::uint8_t> output,
                            std::size_t& moved);
};

}  // namespace platform
