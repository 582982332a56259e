// System sounds, recorded instead of played: the ids asked for, in order
// (4095 is the vibration).
//
// Thread-safety: every member locks and may be called from any thread.
#pragma once

#include <cstdint>
#include <vector>

namespace platform::ui {

class SystemSound {
public:
    static constexpr std::uint32_t kVibrate = 4095;

    static void play(std::uint32_t soundId);
    static std::vector<std::uint32_t> played();
    static void clear();
};

}  // namespace platform::ui
