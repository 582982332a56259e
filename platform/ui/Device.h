// The current device as screens ask about it: the version of the system it
// runs ("17.0" unless a test or the host sets another), for the screens that
// behave differently on older systems.
//
// Thread-safety: the version sits behind one guarded value; any member may
// be called from any thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/Guarded.h"

namespace platform::ui {

class Device {
public:
    static constexpr std::string_view kDefaultSystemVersion = "17.0";

    // The current device (never destroyed).
    static Device& current();

    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Dot-separated numbers, "major.minor[.patch]".
    std::string systemVersion() const { return version_.get(); }
    // Throws InternalException (NSInvalidArgumentException) for a version
    // that is not one to three dot-separated numbers.
    void setSystemVersion(std::string version);

    // Whether the system is `major.minor.patch` or later, compared number by
    // number; missing parts of the system's version count as 0.
    bool isSystemVersionAtLeast(int major, int minor = 0, int patch = 0) const;

    // Back to kDefaultSystemVersion.
    void reset();

private:
    Device() = default;

    Guarded<std::string> version_{std::string(kDefaultSystemVersion)};
};

}  // namespace platform::ui
