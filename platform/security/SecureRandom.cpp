/*
 * Draws random bytes from OpenSSL; bytes() returns its buffer after fill() has succeeded for the
 * whole length.
 */
#include "platform/security/SecureRandom.h"

#include <openssl/rand.h>

#include <algorithm>
#include <climits>

namespace platform {

bool SecureRandom::fill(std::span<std::uint8_t> buffer) {
    // RAND_bytes takes an int count; large requests go in slices.
    std::size_t done = 0;
    // An empty buffer skips the loop and succeeds.
    while (done < buffer.size()) {
        // A buffer of 3,000,000,000 bytes takes two calls: 2,147,483,647 bytes, then 852,516,353.
        std::size_t slice = std::min<std::size_t>(buffer.size() - done, INT_MAX);
        if (RAND_bytes(buffer.data() + done, static_cast<int>(slice)) != 1) {
            return false;
        }
        done += slice;
    }
    return true;
}

std::optional<Bytes> SecureRandom::bytes(std::size_t count) {
    Bytes result(count);
    if (!fill(result)) {
        return std::nullopt;
    }
    return result;
}

}  // namespace platform
