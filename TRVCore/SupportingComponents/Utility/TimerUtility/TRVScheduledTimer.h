// One pending firing handed out by a TRVTimerScheduler: the work runs at
// most once, and never after invalidate() has returned.
//
// Thread-safety: every member may be called from any thread.
#pragma once

#include <functional>
#include <mutex>

class TRVScheduledTimer {
public:
    explicit TRVScheduledTimer(std::function<void()> work);
    TRVScheduledTimer(const TRVScheduledTimer&) = delete;
    TRVScheduledTimer& operator=(const TRVScheduledTimer&) = delete;

    // The work will not run; what it captured is released now.
    void invalidate();
    bool isValid() const;

    // Runs the work once when still valid, then becomes invalid. Schedulers
    // call it when the firing is due.
    void fire();

private:
    mutable std::mutex mutex_;
    std::function<void()> work_;
};
