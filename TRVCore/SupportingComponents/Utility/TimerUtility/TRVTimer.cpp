/*
 * A one-shot countdown that pauses its scheduled firing while the app is in the background.
 * Starting schedules a firing and watches for the move to the background; that move cancels the
 * firing, and the return to the foreground schedules what is left or fires at once. Time left is
 * worked out from the uptime at the original start, so time in the background counts. The interval
 * has to be set before the start, and the callback runs on the main queue.
 */
#include "TRVCore/SupportingComponents/Utility/TimerUtility/TRVTimer.h"

#include <utility>

#include "TRVCore/SupportingComponents/Utility/TimerUtility/TRVTimerScheduler.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/Application.h"

std::shared_ptr<TRVTimer> TRVTimer::create() { return std::make_shared<TRVTimer>(ConstructorTag{}); }

TRVTimer::TRVTimer(ConstructorTag) {}

TRVTimer::~TRVTimer() {
    stopObserving(backgroundObserver_);
    stopObserving(foregroundObserver_);
    if (timer_) {
        timer_->invalidate();
    }
}

void TRVTimer::startWithCallBack(std::function<void()> callback) {
    callback_ = std::move(callback);
    startWithTimeInterval(timeInterval_);
    // Set here and not in startWithTimeInterval(), which also resumes after a pause and must keep
    // the original start.
    timerStartTime_ = uptime();
}

void TRVTimer::startWithTimeInterval(double seconds) {
    // A firing still pending from an earlier start would fire at the old time.
    if (timer_) {
        timer_->invalidate();
    }
    // The strong pointer keeps the timer alive until it fires or is stopped, even if its owner
    // lets go. Invalidating or firing releases it and so breaks the cycle.
    timer_ = TRVTimerScheduler::current()->schedule(seconds, [self = shared_from_this()] { self->fire(); });
    state_ = TRVTimerState::running;
    observe(backgroundObserver_, platform::ui::kApplicationDidEnterBackgroundNotification,
            &TRVTimer::appDidEnterInBackground);
}

void TRVTimer::stop() {
    // Callback and interval are kept, which is what lets reset() start again.
    state_ = TRVTimerState::stopped;
    stopObserving(backgroundObserver_);
    stopObserving(foregroundObserver_);
    if (timer_) {
        timer_->invalidate();
        timer_ = nullptr;
    }
}

void TRVTimer::reset() {
    stop();
    startWithCallBack(callback_);
}

void TRVTimer::resetWithTimeInterval(double seconds) {
    timeInterval_ = seconds;
    reset();
}

void TRVTimer::fire() {
    // Stopping first means the callback finds the timer stopped and may restart it. Once queued,
    // the callback is no longer cancelled by stop().
    stop();
    if (callback_) {
        platform::DispatchQueue::main()->async(callback_);
    }
}

double TRVTimer::elapsedTimeInterval() const {
    return state_ == TRVTimerState::stopped ? 0 : uptime() - timerStartTime_;
}

double TRVTimer::remainingTimeInterval() const {
    return state_ == TRVTimerState::stopped ? 0 : timeInterval_ - elapsedTimeInterval();
}

double TRVTimer::uptime() const { return TRVTimerScheduler::current()->uptime(); }

void TRVTimer::appDidEnterInBackground(const platform::Notification& notification) {
    (void)notification;
    if (state_ != TRVTimerState::running) {
        return;
    }
    stop();
    // Must follow stop(), which sets the state to stopped; in that state the remaining time would
    // read as 0 on return.
    state_ = TRVTimerState::paused;
    observe(foregroundObserver_, platform::ui::kApplicationWillEnterForegroundNotification,
            &TRVTimer::appWillEnterInForeground);
}

void TRVTimer::appWillEnterInForeground(const platform::Notification& notification) {
    (void)notification;
    stopObserving(foregroundObserver_);
    const double remaining = remainingTimeInterval();
    // Example with interval 60 and the app leaving at 20: back at 50, 10 seconds are scheduled;
    // back at 70, the remainder is -10 and it fires now.
    if (remaining <= 0) {
        fire();
    } else {
        startWithTimeInterval(remaining);
    }
}

void TRVTimer::observe(platform::NotificationCenter::ObserverToken& token, const char* name,
                       void (TRVTimer::*handler)(const platform::Notification&)) {
    stopObserving(token);
    token = platform::NotificationCenter::defaultCenter().addObserver(
        name, nullptr, nullptr, [weak = weak_from_this(), handler](const platform::Notification& notification) {
            if (const auto self = weak.lock()) {
                ((*self).*handler)(notification);
            }
        });
}

void TRVTimer::stopObserving(platform::NotificationCenter::ObserverToken& token) {
    if (token) {
        platform::NotificationCenter::defaultCenter().removeObserver(token);
        // Cleared so that a repeated call does not remove the same observer twice.
        token = nullptr;
    }
}
