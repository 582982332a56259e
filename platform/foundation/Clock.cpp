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

// The clocks are never destroyed: threads of the library (logging, network)
// may still ask for the time while the process exits.

// The system clock as a shared pointer that never deletes it.
std::shared_ptr<Clock> systemPointer() {
    static const auto* pointer = new std::shared_ptr<Clock>(&Clock::system(), [](Clock*) {});
    return *pointer;
}

Guarded<std::shared_ptr<Clock>>& installed() {
    static auto* clock = new Guarded<std::shared_ptr<Clock>>();
    return *clock;
}

}  // namespace

Clock& Clock::system() {
    static auto* clock = new SystemClock();
    return *clock;
}

std::shared_ptr<Clock> Clock::current() {
    if (auto clock = installed().get()) {
        return clock;
    }
    return systemPointer();
}

// The replaced clock may be the last owner: Guarded releases it outside the lock.
void Clock::setCurrent(std::shared_ptr<Clock> clock) { installed().set(std::move(clock)); }

Date ManualClock::now() const { return now_.get(); }

void ManualClock::set(Date date) { now_.set(date); }

void ManualClock::advance(double seconds) {
    now_.with([seconds](Date& now) { now = now.addingTimeInterval(seconds); });
}

ScopedClock::ScopedClock(std::shared_ptr<Clock> clock) : previous_(Clock::current()) {
    Clock::setCurrent(std::move(clock));
}

ScopedClock::~ScopedClock() { Clock::setCurrent(std::move(previous_)); }

}  // namespace platform
