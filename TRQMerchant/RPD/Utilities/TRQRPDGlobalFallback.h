// The global configuration the country records fall back to: the SDK
// context's, read without holding any record lock, and the two ways a record
// falls back to it: a rule taken once and kept, and a flag that follows the
// global one for as long as the record was not sent its own.
#pragma once

#include <memory>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/foundation/Guarded.h"

class TRQRPDGlobalConfig;

namespace trqrpd {

// The SDK context's global configuration; nullptr before one was parsed.
std::shared_ptr<const TRQRPDGlobalConfig> currentGlobalConfig();

// The value `slot` holds; without one, what `global()` gives is stored and
// returned (a value stored meanwhile by another reader wins). `global` reads
// the SDK context, so it runs outside the slot's lock.
template <typename V, typename Global>
std::optional<V> keptOrGlobal(platform::Guarded<std::optional<V>>& slot, Global&& global) {
    if (auto own = slot.get()) {
        return own;
    }
    std::optional<V> taken = std::forward<Global>(global)();
    return slot.with([&taken](std::optional<V>& value) {
        if (!value && taken) {
            value = std::move(taken);
        }
        return value;
    });
}

// A flag a record may be sent: `marker` is the raw value as sent (null when it
// was not), `state` the flag.
struct GivenFlag {
    bool state = false;
    nlohmann::json marker;
};

// The flag when it was given; otherwise `global()` of this moment (run
// outside the lock), not kept: the next read follows the global flag again.
template <typename Global>
bool givenOrGlobal(platform::Guarded<GivenFlag>& flag, Global&& global) {
    const auto given = flag.with([](const GivenFlag& current) -> std::optional<bool> {
        if (current.marker.is_null()) {
            return std::nullopt;
        }
        return current.state;
    });
    if (given) {
        return *given;
    }
    const bool now = std::forward<Global>(global)();
    return flag.with([now](GivenFlag& current) {
        if (current.marker.is_null()) {
            current.state = now;
        }
        return current.state;
    });
}

// Stores the flag and marks it as given, so later reads keep it.
void setGiven(platform::Guarded<GivenFlag>& flag, bool state);

}  // namespace trqrpd
