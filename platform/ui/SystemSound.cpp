/*
 * Appends requested sound ids to one process-wide list under a mutex, duplicates included.
 */
#include "platform/ui/SystemSound.h"

#include <mutex>

namespace platform::ui {

namespace {

struct Log {
    std::mutex mutex;
    std::vector<std::uint32_t> ids;
};

Log& log() {
    static Log* instance = new Log();  // never destroyed
    return *instance;
}

}  // namespace

void SystemSound::play(std::uint32_t soundId) {
    std::lock_guard lock(log().mutex);
    log().ids.push_back(soundId);
}

std::vector<std::uint32_t> SystemSound::played() {
    std::lock_guard lock(log().mutex);
    // Returns a copy made under the lock, so later play() or clear() calls leave the caller's list
    // alone.
    return log().ids;
}

void SystemSound::clear() {
    std::lock_guard lock(log().mutex);
    log().ids.clear();
}

}  // namespace platform::ui
