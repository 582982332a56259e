// A scheduler for tests: time stands still until advance() moves its manual
// clock, firing on the way every timer that falls due, in due order, each
// with the clock set to its due time, and running after each firing the
// main-queue work it posted (TRVTimer posts its callbacks there).
//
// Thread-safety: uptime() and schedule() may be called from any thread;
// advance() only from the thread that drives the main run loop (the test's).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "TRVCore/SupportingComponents/Utility/TimerUtility/TRVTimerScheduler.h"
#include "platform/foundation/Clock.h"

class TRVManualTimerScheduler : public TRVTimerScheduler {
public:
    // Uptime is the clock's time in whole seconds minus `bootTime` (seconds
    // since 1970).
    explicit TRVManualTimerScheduler(std::shared_ptr<platform::ManualClock> clock, double bootTime = 0);

    double uptime() const override;
    std::shared_ptr<TRVScheduledTimer> schedule(double seconds, std::function<void()> work) override;

    // Moves the clock `seconds` forward as described above, then runs the
    // main-queue work that is due.
    void advance(double seconds);

    // Firings scheduled and still valid.
    std::size_t pendingCount() const;

    const std::shared_ptr<platform::ManualClock>& clock() const { return clock_; }

private:
    struct Entry {
        double due;  // seconds since 1970 on the clock
        std::uint64_t sequence;
        std::shared_ptr<TRVScheduledTimer> firing;
    };

    const std::shared_ptr<platform::ManualClock> clock_;
    const double bootTime_;
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    std::uint64_t nextSequence_ = 0;
};
