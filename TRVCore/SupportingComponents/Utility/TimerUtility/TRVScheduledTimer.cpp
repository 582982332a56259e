/*
 * Holds one piece of work and swaps it out under a lock, so when fire() and invalidate() race, one
 * of them gets it; empty work is the invalid state.
 */
#include "TRVCore/SupportingComponents/Utility/TimerUtility/TRVScheduledTimer.h"

#include <utility>

TRVScheduledTimer::TRVScheduledTimer(std::function<void()> work) : work_(std::move(work)) {}

void TRVScheduledTimer::invalidate() {
    std::function<void()> dropped;
    std::lock_guard lock(mutex_);
    dropped.swap(work_);
    // `dropped` is declared first, so what it captured goes after the lock.
}

bool TRVScheduledTimer::isValid() const {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(work_);
}

void TRVScheduledTimer::fire() {
    std::function<void()> work;
    {
        std::lock_guard lock(mutex_);
        work.swap(work_);
    }
    // Runs outside the lock because the work may invalidate this same object, as TRVTimer's does
    // through stop(), and would deadlock.
    if (work) {
        work();
    }
}
