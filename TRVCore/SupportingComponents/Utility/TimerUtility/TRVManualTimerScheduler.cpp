/*
 * Simulates timers against a manual clock. schedule() records firings with absolute due times, and
 * advance() repeatedly takes the earliest one, moves the clock to it, fires it and drains the main
 * queue. The list is read afresh in each round, so a timer started by a callback also fires in the
 * same advance() if it falls due in time. The mutex guards the list and the sequence counter, but
 * is not held while work runs.
 */
#include "TRVCore/SupportingComponents/Utility/TimerUtility/TRVManualTimerScheduler.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "platform/foundation/RunLoop.h"

TRVManualTimerScheduler::TRVManualTimerScheduler(std::shared_ptr<platform::ManualClock> clock, double bootTime)
    : clock_(std::move(clock)), bootTime_(bootTime) {}

// Example: a clock at 100.9 with boot time 40 gives 60.
double TRVManualTimerScheduler::uptime() const { return std::floor(clock_->now().timeIntervalSince1970()) - bootTime_; }

std::shared_ptr<TRVScheduledTimer> TRVManualTimerScheduler::schedule(double seconds, std::function<void()> work) {
    auto firing = std::make_shared<TRVScheduledTimer>(std::move(work));
    std::lock_guard lock(mutex_);
    // A negative delay counts as 0 and is due at once, though it waits for the next advance(). The
    // sequence number keeps firings with equal due times in scheduling order.
    entries_.push_back({clock_->now().timeIntervalSince1970() + std::max(seconds, 0.0), nextSequence_++, firing});
    return firing;
}

void TRVManualTimerScheduler::advance(double seconds) {
    const double target = clock_->now().timeIntervalSince1970() + seconds;
    // Work already queued runs before the clock moves, so timers it starts count from the present
    // time.
    platform::RunLoop::main().drain();
    for (;;) {
        std::optional<Entry> next;
        {
            std::lock_guard lock(mutex_);
            std::erase_if(entries_, [](const Entry& entry) { return !entry.firing->isValid(); });
            const auto earliest =
                std::min_element(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
                    return a.due != b.due ? a.due < b.due : a.sequence < b.sequence;
                });
            if (earliest == entries_.end() || earliest->due > target) {
                break;
            }
            // Taken out under the lock but fired after it is released: the work may call
            // schedule(), which locks the same mutex and would deadlock.
            next = *earliest;
            entries_.erase(earliest);
        }
        // An overdue entry fires at the current time; the clock is not turned back for it.
        if (next->due > clock_->now().timeIntervalSince1970()) {
            clock_->set(platform::Date::fromTimeIntervalSince1970(next->due));
        }
        next->firing->fire();
        platform::RunLoop::main().drain();
    }
    clock_->set(platform::Date::fromTimeIntervalSince1970(target));
    platform::RunLoop::main().drain();
}

std::size_t TRVManualTimerScheduler::pendingCount() const {
    std::lock_guard lock(mutex_);
    // Cancelled entries stay in the list until an advance() clears them, so its size would count
    // too many.
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const Entry& entry) { return entry.firing->isValid(); }));
}
