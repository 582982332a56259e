// Cryptographically secure random bytes from OpenSSL's generator, as the
// platform's random-copy service gives them.
//
// Thread-safety: every function may be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/foundation/Bytes.h"

namespace platform {

class SecureRandom {
public:
    SecureRandom() = delete;

    // `count` random bytes; nothing when the generator fails (it is never
    // answered with predictable bytes).
    static std::optional<Bytes> bytes(std::size_t count);

    // Fills `buffer` with random bytes. Returns false when the generator
    // fails; the buffer's contents are then unspecified and must not be used.
    static bool fill(std::span<std::uint8_t> buffer);
};

}  // namespace platform
