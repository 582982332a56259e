/*
 * Runs up to two one-shot TRVTimers: one for the whole inactivity interval, and one for the next
 * progress step, which is armed anew after each firing. The progress timer takes its timing from
 * the inactivity timer's elapsed and remaining time, so the inactivity timer has to be started
 * first. When the interval runs out, a main-queue job stops both timers and then posts the
 * notification. Timer callbacks hold weak pointers, so a pending firing does not keep this object
 * alive.
 */
#include "TRVCore/SupportingComponents/Utility/TimerUtility/TRVInActivityTimer.h"

#include <cmath>
#include <utility>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/InternalException.h"
#include "platform/foundation/NotificationCenter.h"

namespace {

constexpr const char* kInvalidInterval = "InValid InActivityTime Interval.";
constexpr const char* kInvalidProgressInterval = "InValid InActivityProgressNotificationTime Interval.";
constexpr const char* kInvalidProgressReset = "InValid progressTimeInterval Interval.";
constexpr const char* kProgressNotBelowInterval =
    "ProgressNotificationTimeInterval is higher than OR Equal to InActivityTimeInterval.";

// Being marked as not returning lets validateInActivityTimeInterval() end with this call and no
// return value.
[[noreturn]] void raiseInvalidArgument(const std::string& reason) {
    throw platform::InternalException("NSInvalidArgumentException", reason);
}

}  // namespace

std::shared_ptr<TRVInActivityTimer> TRVInActivityTimer::sharedInstance() {
    static const auto shared = create(kTRVUserInActivityDetectedNotification);
    return shared;
}

// The callbacks use weak_from_this(), which needs an object owned by a shared_ptr. The private tag
// type steers callers here, while make_shared can still reach the public constructor.
std::shared_ptr<TRVInActivityTimer> TRVInActivityTimer::create(std::string identifier) {
    return std::make_shared<TRVInActivityTimer>(ConstructorTag{}, std::move(identifier));
}

TRVInActivityTimer::TRVInActivityTimer(ConstructorTag, std::string identifier) : identifier_(std::move(identifier)) {}

TRVInActivityTimer::~TRVInActivityTimer() {
    // A running TRVTimer keeps itself alive until it fires; stop it here.
    stopAndDrop(inActivityTimer_);
    stopAndDrop(progressTimer_);
}

void TRVInActivityTimer::start() {
    stopAndDrop(inActivityTimer_);
    inActivityTimer_ = TRVTimer::create();
    // stop() sets the interval to 0, so a plain start() after it runs for 300 seconds, not for the
    // interval used before.
    if (inActivityTimeInterval_ <= 0) {
        inActivityTimeInterval_ = kInactiveTimeInterval;
    }
    inActivityTimer_->setTimeInterval(inActivityTimeInterval_);
    isRunning_ = true;
    // The name is copied now, so a changed identifier takes effect at the next start(); a reset()
    // reuses this callback and the old name.
    inActivityTimer_->startWithCallBack([weak = weak_from_this(), name = identifier_] {
        platform::DispatchQueue::main()->async([weak, name] {
            if (const auto self = weak.lock()) {
                // Stopping before posting lets an observer see isRunning() as false and start the
                // timer again from its handler without that being undone here.
                self->stop();
                self->post(name);
            }
        });
    });
}

void TRVInActivityTimer::startWithInActivityTimeInterval(double seconds) {
    // Checked before anything changes, so a refused value leaves a running timer untouched.
    validateInActivityTimeInterval(seconds, kInvalidInterval);
    inActivityTimeInterval_ = seconds;
    start();
}

void TRVInActivityTimer::startWithInActivityTimeInterval(double seconds, double progressSeconds) {
    validateInActivityTimeInterval(seconds, kInvalidInterval);
    validateInActivityTimeInterval(progressSeconds, kInvalidProgressInterval);
    if (progressTimer_) {
        stopAndDrop(progressTimer_);
        inActivityTimeInterval_ = 0;
    }
    stopAndDrop(inActivityTimer_);
    // Equal values are refused too: a step of 60 in an interval of 60 would fall due at the end
    // itself. The old timers are already dropped here, so a throw leaves none armed.
    if (seconds <= progressSeconds) {
        raiseInvalidArgument(kProgressNotBelowInterval);
    }
    progressInterval_ = progressSeconds;
    // This must come before startProgressTimer(), which returns at once when there is no
    // inactivity timer to measure against.
    startWithInActivityTimeInterval(seconds);
    startProgressTimer();
}

void TRVInActivityTimer::startProgressTimer() {
    // Example with interval 60 and step 20: it arms at 0 (60 left) and at 20 (40 left), but not at
    // 40, where 20 is not more than 20. Progress is thus posted at 20 and 40, not at 60. On this
    // return the finished progress timer is still held, so reset() can restart it.
    if (!inActivityTimer_ || !(inActivityTimer_->remainingTimeInterval() > progressInterval_)) {
        return;
    }
    stopAndDrop(progressTimer_);
    progressTimer_ = TRVTimer::create();
    progressTimer_->setTimeInterval(calculateNextProgressIntervalForProgressInterval());
    progressTimer_->startWithCallBack([weak = weak_from_this()] {
        const auto self = weak.lock();
        if (!self) {
            return;
        }
        // Arms the next step before posting this one; the post follows even when no further step
        // is armed.
        self->startProgressTimer();
        platform::DispatchQueue::main()->async([weak] {
            if (const auto owner = weak.lock()) {
                owner->post(kTRVUserInActivityProgressDetectedNotification);
            }
        });
    });
}

float TRVInActivityTimer::calculateNextProgressIntervalForProgressInterval() const {
    const auto step = static_cast<float>(progressInterval_);
    const auto elapsed = static_cast<float>(inActivityTimer_ ? inActivityTimer_->elapsedTimeInterval() : 0);
    // Example: step 20 and elapsed 45 give (2 + 1) * 20 = 60, a wait of 15. At exactly 40 the
    // target is also 60, so the wait is a full step and not 0. Aiming at multiples keeps late
    // firings from adding up. The step must be above 0; both places that assign it check this
    // first.
    const float target = (std::floor(elapsed / step) + 1) * step;
    return target - static_cast<float>(inActivityTimer_ ? inActivityTimer_->elapsedTimeInterval() : 0);
}

void TRVInActivityTimer::stop() {
    // With no inactivity timer, an interval set through the setter survives this call.
    if (inActivityTimer_) {
        stopAndDrop(inActivityTimer_);
        inActivityTimeInterval_ = 0;
        stopAndDrop(progressTimer_);
    }
    isRunning_ = false;
}

void TRVInActivityTimer::reset() {
    // Without an inactivity timer this does nothing; it does not start one.
    if (inActivityTimer_) {
        inActivityTimer_->reset();
        if (progressTimer_) {
            progressTimer_->reset();
        }
    }
}

void TRVInActivityTimer::resetWithTimeInterval(double seconds) {
    validateInActivityTimeInterval(seconds, kInvalidInterval);
    if (inActivityTimer_) {
        inActivityTimeInterval_ = seconds;
        inActivityTimer_->resetWithTimeInterval(seconds);
        if (progressTimer_) {
            progressTimer_->reset();
        }
    }
}

void TRVInActivityTimer::resetProgressInterval(double progressSeconds) {
    validateInActivityTimeInterval(progressSeconds, kInvalidProgressReset);
    if (progressTimer_) {
        progressInterval_ = progressSeconds;
        // The new step is still counted from the inactivity timer's start: with interval 120 and
        // elapsed 45, a step of 30 is next due at 60, in 15 seconds.
        startProgressTimer();
    }
}

double TRVInActivityTimer::remainingTimeInterval() const {
    return inActivityTimer_ ? inActivityTimer_->remainingTimeInterval() : 0;
}

double TRVInActivityTimer::elapsedTimeInterval() const {
    return inActivityTimer_ ? inActivityTimer_->elapsedTimeInterval() : inActivityTimeInterval_;
}

bool TRVInActivityTimer::validateInActivityTimeInterval(double seconds, const std::string& reason) {
    // NaN fails this comparison as well, so it is refused like 0.
    if (seconds > 0) {
        return true;
    }
    raiseInvalidArgument(reason);
}

void TRVInActivityTimer::post(const std::string& name) {
    // shared_from_this() needs a living shared owner, so this must not be called from the
    // destructor.
    platform::NotificationCenter::defaultCenter().post(name, this, nullptr, shared_from_this());
}

void TRVInActivityTimer::stopAndDrop(std::shared_ptr<TRVTimer>& timer) {
    if (timer) {
        timer->stop();
        timer = nullptr;
    }
}
