/*
 * Hands timers an installed scheduler if one is set, otherwise one shared default. The default
 * wraps the work in a TRVScheduledTimer, queues a delayed main-queue block that fires it, and
 * returns that same object to the caller. Its uptime is the wall clock less the kernel's boot
 * time. The installed pointer is shared between threads, so both its reader and its writer take
 * the mutex.
 */
#include "TRVCore/SupportingComponents/Utility/TimerUtility/TRVTimerScheduler.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <mutex>
#include <string>
#include <utility>

#include "platform/foundation/Date.h"
#include "platform/foundation/DispatchQueue.h"

namespace {

// The boot time in whole seconds since 1970, from the kernel's "btime"; 0
// when it cannot be read.
long long readBootTime() {
    std::ifstream stat("/proc/stat");
    std::string key;
    while (stat >> key) {
        if (key == "btime") {
            long long seconds = 0;
            stat >> seconds;
            return seconds;
        }
        // Skips the rest of the line, so "btime" is matched only as a line's first word.
        stat.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return 0;
}

class SystemTimerScheduler : public TRVTimerScheduler {
public:
    double uptime() const override {
        // Read once per process; a failed read is kept too, so uptime() then stays -1.
        static const long long bootTime = readBootTime();
        if (bootTime == 0) {
            return -1;
        }
        return std::floor(platform::Date::now().timeIntervalSince1970()) - static_cast<double>(bootTime);
    }

    std::shared_ptr<TRVScheduledTimer> schedule(double seconds, std::function<void()> work) override {
        auto firing = std::make_shared<TRVScheduledTimer>(std::move(work));
        // Rounded up so the firing is not early: 0.0015 s becomes 2 ms.
        const auto delay =
            std::chrono::milliseconds(seconds > 0 ? static_cast<long long>(std::ceil(seconds * 1000)) : 0);
        // The block shares ownership, so the firing survives a caller that drops its pointer.
        platform::DispatchQueue::main()->after(delay, [firing] { firing->fire(); });
        return firing;
    }
};

std::mutex gMutex;
std::shared_ptr<TRVTimerScheduler> gInstalled;

}  // namespace

std::shared_ptr<TRVTimerScheduler> TRVTimerScheduler::system() {
    static const auto scheduler = std::make_shared<SystemTimerScheduler>();
    return scheduler;
}

std::shared_ptr<TRVTimerScheduler> TRVTimerScheduler::current() {
    {
        std::lock_guard lock(gMutex);
        if (gInstalled) {
            return gInstalled;
        }
    }
    return system();
}

void TRVTimerScheduler::setCurrent(std::shared_ptr<TRVTimerScheduler> scheduler) {
    std::lock_guard lock(gMutex);
    gInstalled = std::move(scheduler);
}
