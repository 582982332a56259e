/*
 * Stores the system version as text and parses it into three numbers for each comparison. Text is
 * checked before it is stored, which lets the comparison use the parsed result directly.
 */
#include "platform/ui/Device.h"

#include <array>
#include <charconv>
#include <optional>

#include "platform/foundation/InternalException.h"

namespace platform::ui {

namespace {

using VersionParts = std::array<int, 3>;

// One to three dot-separated numbers; missing parts are 0.
std::optional<VersionParts> parsed(std::string_view text) {
    VersionParts parts{0, 0, 0};
    std::size_t count = 0;
    const char* cursor = text.data();
    const char* const end = text.data() + text.size();
    while (count < parts.size()) {
        const auto [next, error] = std::from_chars(cursor, end, parts[count]);
        // from_chars accepts a minus sign, hence the check for negatives; empty parts, as in "17."
        // or "17..1", and numbers too large for int fail here as well.
        if (error != std::errc() || next == cursor || parts[count] < 0) {
            return std::nullopt;
        }
        ++count;
        cursor = next;
        if (cursor == end) {
            return parts;
        }
        if (*cursor != '.') {
            return std::nullopt;
        }
        ++cursor;
    }
    return std::nullopt;
}

}  // namespace

Device& Device::current() {
    static Device* device = new Device();  // never destroyed
    return *device;
}

void Device::setSystemVersion(std::string version) {
    if (!parsed(version)) {
        throw InternalException("NSInvalidArgumentException", "not a system version: \"" + version + "\"");
    }
    version_.set(std::move(version));
}

bool Device::isSystemVersionAtLeast(int major, int minor, int patch) const {
    // Only valid versions are ever stored.
    return *parsed(version_.get()) >= VersionParts{major, minor, patch};
}

void Device::reset() { version_.set(std::string(kDefaultSystemVersion)); }

}  // namespace platform::ui
