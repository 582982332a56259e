// Where the time comes from. Everything in the library reads "now" through
// Clock::current() (Date::now() does), so tests and hosts can install a clock
// they drive: ManualClock, or their own.
//
// Thread safety: every function here may be called from any thread; a clock
// implementation must answer now() from any thread without outside locking.
#pragma once

#include <memory>

#include "platform/foundation/Date.h"
#include "platform/foundation/Guarded.h"

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;

    // The current time according to this clock. Any thread.
    virtual Date now() const = 0;

    // The real wall clock of the system.
    static Clock& system();

    // The installed clock (the system clock unless one was installed). A
    // shared pointer, so a clock replaced meanwhile stays alive for callers
    // still using it.
    static std::shared_ptr<Clock> current();
    // Installs `clock` for everybody; nullptr restores the system clock.
    static void setCurrent(std::shared_ptr<Clock> clock);

protected:
    Clock() = default;
};

// A clock that stands still until told otherwise.
class ManualClock : public Clock {
public:
    explicit ManualClock(Date start = Date()) : now_(start) {}

    Date now() const override;
    void set(Date date);
    // Moves the clock by `seconds` (negative moves it back).
    void advance(double seconds);

private:
    Guarded<Date> now_;
};

// Installs a clock for the lifetime of the object and then puts back the one
// that was installed before: for tests.
class ScopedClock {
public:
    explicit ScopedClock(std::shared_ptr<Clock> clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    std::shared_ptr<Clock> previous_;
};

}  // namespace platform
