/*
 * Creates an inactivity timer and runs a callback when that timer's notification arrives. Timer
 * and callback are linked just by the notification name, which is fixed at construction; giving
 * the timer another name later does not move the observer.
 */
#include "TRVCore/SupportingComponents/Utility/TimerUtility/TRVMonitor.h"

#include <utility>

TRVMonitor::TRVMonitor() : inactivityTimer_(TRVInActivityTimer::create()) {
    observe(kTRVUserInActivityDetectedNotification);
}

TRVMonitor::TRVMonitor(std::string identifier, std::function<void()> onTrigger)
    : completionBlock_(std::move(onTrigger)), inactivityTimer_(TRVInActivityTimer::create(identifier)) {
    observe(identifier);
}

TRVMonitor::~TRVMonitor() { platform::NotificationCenter::defaultCenter().removeObserver(observer_); }

void TRVMonitor::inactivityTimerNotificationHandler() {
    // Read at delivery, so a newly set callback applies without observing again; calling an empty
    // function would throw.
    if (completionBlock_) {
        completionBlock_();
    }
}

void TRVMonitor::startTimer(double seconds) { inactivityTimer_->startWithInActivityTimeInterval(seconds); }

void TRVMonitor::stopTimer() { inactivityTimer_->stop(); }

bool TRVMonitor::isTimerRunning() const { return inactivityTimer_->isRunning(); }

void TRVMonitor::observe(const std::string& identifier) {
    // Removal in the destructor waits for a running delivery, so `this` outlives every call.
    observer_ = platform::NotificationCenter::defaultCenter().addObserver(
        identifier, nullptr, nullptr, [this](const platform::Notification&) { inactivityTimerNotificationHandler(); });
}
