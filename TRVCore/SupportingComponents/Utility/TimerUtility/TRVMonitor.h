// Ties an inactivity timer to a callback: the callback runs whenever a
// notification of the timer's name is posted, by this monitor's timer or by
// any other sender.
//
// Thread-safety: none of its own; use it from the main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "TRVCore/SupportingComponents/Utility/TimerUtility/TRVInActivityTimer.h"
#include "platform/foundation/NotificationCenter.h"

class TRVMonitor {
public:
    // A timer posting "user_inActivity_detected", observed; no callback.
    TRVMonitor();
    // A timer posting `identifier`, observed; `onTrigger` runs on each post.
    TRVMonitor(std::string identifier, std::function<void()> onTrigger);
    // Stops observing.
    ~TRVMonitor();
    TRVMonitor(const TRVMonitor&) = delete;
    TRVMonitor& operator=(const TRVMonitor&) = delete;

    // Runs the callback when there is one.
    void inactivityTimerNotificationHandler();
    void startTimer(double seconds);
    void stopTimer();
    bool isTimerRunning() const;

    const std::function<void()>& completionBlock() const { return completionBlock_; }
    void setCompletionBlock(std::function<void()> block) { completionBlock_ = std::move(block); }
    const std::shared_ptr<TRVInActivityTimer>& inactivityTimer() const { return inactivityTimer_; }
    void setInactivityTimer(std::shared_ptr<TRVInActivityTimer> timer) { inactivityTimer_ = std::move(timer); }

private:
    void observe(const std::string& identifier);

    std::function<void()> completionBlock_;
    std::shared_ptr<TRVInActivityTimer> inactivityTimer_;
    platform::NotificationCenter::ObserverToken observer_;
};
