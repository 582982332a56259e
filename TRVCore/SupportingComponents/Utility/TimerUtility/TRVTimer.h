// A one-shot timer measured against the device's uptime. It keeps counting
// while the app is in the background: on the app's return it fires at once
// when its time has passed meanwhile, else after the time that remains.
// Firings come from the installed TRVTimerScheduler; the callback runs
// asynchronously on the main queue. The app's state comes from the
// application's did-enter-background and will-enter-foreground notifications.
//
// Thread-safety: none of its own; use a timer from the main thread only
// (the thread driving the main run loop), where its firings and the app's
// state notifications arrive.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "TRVCore/SupportingComponents/Utility/TimerUtility/TRVScheduledTimer.h"
#include "platform/foundation/NotificationCenter.h"

enum class TRVTimerState : std::uint32_t {
    stopped = 0,
    running = 1,
    paused = 2,  // the app went to the background while running
};

class TRVTimer : public std::enable_shared_from_this<TRVTimer> {
    struct ConstructorTag {
        explicit ConstructorTag() = default;
    };

public:
    // A stopped timer with no callback and an interval of 0. Timers live in
    // shared pointers: a running one is kept alive by its pending firing.
    static std::shared_ptr<TRVTimer> create();
    explicit TRVTimer(ConstructorTag);
    ~TRVTimer();
    TRVTimer(const TRVTimer&) = delete;
    TRVTimer& operator=(const TRVTimer&) = delete;

    // Keeps `callback`, starts a full timeInterval() and notes the start time.
    void startWithCallBack(std::function<void()> callback);
    // Arms a firing after `seconds` (replacing a pending one) and follows the
    // app's entering the background; the start time is left as it is.
    void startWithTimeInterval(double seconds);
    // Stopped: no firing pending, no notifications followed.
    void stop();
    // stop(), then a full interval from now with the kept callback.
    void reset();
    void resetWithTimeInterval(double seconds);
    // stop(), then the callback asynchronously on the main queue.
    void fire();

    // uptime() minus the start time while running or paused; 0 when stopped.
    double elapsedTimeInterval() const;
    // timeInterval() minus the elapsed time while running or paused; 0 when stopped.
    double remainingTimeInterval() const;
    // The scheduler's uptime: whole seconds since boot, -1 when unknown.
    double uptime() const;

    // Running: stops and pauses, and waits for the app's return. Otherwise nothing.
    void appDidEnterInBackground(const platform::Notification& notification);
    // Fires when no time remains, else arms the remaining time.
    void appWillEnterInForeground(const platform::Notification& notification);

    const std::function<void()>& callback() const { return callback_; }
    void setCallback(std::function<void()> callback) { callback_ = std::move(callback); }
    TRVTimerState state() const { return state_; }
    void setState(TRVTimerState state) { state_ = state; }
    double timeInterval() const { return timeInterval_; }
    void setTimeInterval(double seconds) { timeInterval_ = seconds; }
    double timerStartTime() const { return timerStartTime_; }
    // The pending firing while running.
    const std::shared_ptr<TRVScheduledTimer>& timer() const { return timer_; }
    void setTimer(std::shared_ptr<TRVScheduledTimer> timer) { timer_ = std::move(timer); }

private:
    void observe(platform::NotificationCenter::ObserverToken& token, const char* name,
                 void (TRVTimer::*handler)(const platform::Notification&));
    static void stopObserving(platform::NotificationCenter::ObserverToken& token);

    double timerStartTime_ = 0;
    TRVTimerState state_ = TRVTimerState::stopped;
    std::function<void()> callback_;
    double timeInterval_ = 0;
    std::shared_ptr<TRVScheduledTimer> timer_;
    platform::NotificationCenter::ObserverToken backgroundObserver_;
    platform::NotificationCenter::ObserverToken foregroundObserver_;
};
