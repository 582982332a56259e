// A universally unique identifier, as the platform's UUID objects hold one:
// 16 bytes, printed upper-case in the 8-4-4-4-12 form. A value type; random()
// may be called from any thread.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class UUID {
public:
    using ByteArray = std::array<std::uint8_t, 16>;

    explicit UUID(const ByteArray& bytes) : bytes_(bytes) {}

    // A new random (version 4) UUID from the system's random source.
    static UUID random();

    // The UUID written as 36 characters, 8-4-4-4-12 hex digits of either case;
    // nothing for any other text (braces, missing or extra characters).
    static std::optional<UUID> fromString(std::string_view text);

    // "E621E1F8-C36C-495A-93FC-0C247A3E6E5F": upper-case hex, 36 characters.
    std::string uuidString() const;

    const ByteArray& bytes() const { return bytes_; }

    // Ordered byte by byte.
    auto operator<=>(const UUID&) const = default;

private:
    ByteArray bytes_;
};

}  // namespace platform
