#include "platform/foundation/Clock.h"

#include <chrono>
#include <utility>

namespace platform {
namespace {

class SystemClock final : public Clock {
public:
    Date now() const override {
        const auto since = std::chrono::system_clock::now().time_since_epoch();
        return Date::fromTimeIntervalSince1970(std::chrono::duration<double>(since).count());
    }
};

// The system clock as a shared pointer that never deletes it.
std::shared_ptr<Clock> systemPointer() {
    static const std::shared_ptr<Clock> pointer(&Clock::system(), [](Clock*) {});
    return pointer;
}

std::mutex& currentMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<Clock>& installed() {
    static std::shared_ptr<Clock> clock;
    return clock;
}

}  // namespace

Clock& Clock::system() {
    static SystemClock clock;
    return clock;
}

std::shared_ptr<Clock> Clock::current() {
    {
        std::lock_guard lock(currentMutex());
        if (installed()) {
            return installed();
        }
    }
    return systemPointer();
}

void Clock::setCurrent(std::shared_ptr<Clock> clock) {
    std::shared_ptr<Clock> replaced;
    {
        std::lock_guard lock(currentMutex());
        replaced = std::exchange(installed(), std::move(clock));
    }
    // `replaced` may be the last owner: released outside the lock.
}

Date ManualClock::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

void ManualClock::set(Date date) {
    std::lock_guard lock(mutex_);
    now_ = date;
}

void ManualClock::advance(double seconds) {
    std::lock_guard lock(mutex_);
    now_ = now_.addingTimeInterval(seconds);
}

ScopedClock::ScopedClock(std::shared_ptr<Clock> clock) : previous_(Clock::current()) {
    Clock::setCurrent(std::move(clock));
}

ScopedClock::~ScopedClock() { Clock::setCurrent(std::move(previous_)); }

}  // namespace platform
