// An inactivity timer: when its interval (kInactiveTimeInterval unless set)
// runs out it posts its notification (by default "user_inActivity_detected")
// on the main queue and stops; optionally it posts
// "user_inActivity_progress_detected" at every multiple of a progress step
// before that, while more than one step of the interval remains. Both
// notifications carry the inactivity timer as object (and in the payload a
// shared pointer to it).
//
// Misuse (a non-positive interval or step, a step not below the interval)
// throws platform::InternalException named "NSInvalidArgumentException".
//
// Thread-safety: none of its own; use it from the main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "TRVCore/SupportingComponents/Utility/TimerUtility/TRVTimer.h"

inline constexpr std::int32_t kInactiveTimeInterval = 300;
inline constexpr const char* kTRVUserInActivityDetectedNotification = "user_inActivity_detected";
inline constexpr const char* kTRVUserInActivityProgressDetectedNotification = "user_inActivity_progress_detected";

class TRVInActivityTimer : public std::enable_shared_from_this<TRVInActivityTimer> {
    struct ConstructorTag {
        explicit ConstructorTag() = default;
    };

public:
    // The one shared timer, posting "user_inActivity_detected".
    static std::shared_ptr<TRVInActivityTimer> sharedInstance();
    // A timer posting `identifier` when its interval runs out.
    static std::shared_ptr<TRVInActivityTimer> create(std::string identifier = kTRVUserInActivityDetectedNotification);
    TRVInActivityTimer(ConstructorTag, std::string identifier);
    ~TRVInActivityTimer();
    TRVInActivityTimer(const TRVInActivityTimer&) = delete;
    TRVInActivityTimer& operator=(const TRVInActivityTimer&) = delete;

    // A copy of any inactivity timer is the shared one.
    std::shared_ptr<TRVInActivityTimer> copy() const { return sharedInstance(); }

    // Replaces a running inactivity timer with a new one of
    // inActivityTimeInterval() (kInactiveTimeInterval when 0 or less).
    void start();
    void startWithInActivityTimeInterval(double seconds);
    // With progress notifications every `progressSeconds`.
    void startWithInActivityTimeInterval(double seconds, double progressSeconds);
    // Arms the next progress notification while more than one step remains.
    void startProgressTimer();
    // Seconds to the next multiple of the step, counted from the start.
    float calculateNextProgressIntervalForProgressInterval() const;
    // Stops both timers; inActivityTimeInterval() becomes 0.
    void stop();
    // A full interval from now (and the progress timer restarted).
    void reset();
    void resetWithTimeInterval(double seconds);
    void resetProgressInterval(double progressSeconds);

    // The running timer's remaining time; 0 when there is none.
    double remainingTimeInterval() const;
    // The running timer's elapsed time; inActivityTimeInterval() when there is none.
    double elapsedTimeInterval() const;

    // True for a value above 0; otherwise throws with `reason`.
    static bool validateInActivityTimeInterval(double seconds, const std::string& reason);

    double inActivityProgressNotificationTimeInterval() const { return progressInterval_; }
    bool isRunning() const { return isRunning_; }
    void setIsRunning(bool running) { isRunning_ = running; }
    double inActivityTimeInterval() const { return inActivityTimeInterval_; }
    void setInActivityTimeInterval(double seconds) { inActivityTimeInterval_ = seconds; }
    const std::string& identifierForNotification() const { return identifier_; }
    void setIdentifierForNotification(std::string identifier) { identifier_ = std::move(identifier); }
    const std::shared_ptr<TRVTimer>& inActivityTimer() const { return inActivityTimer_; }
    void setInActivityTimer(std::shared_ptr<TRVTimer> timer) { inActivityTimer_ = std::move(timer); }
    const std::shared_ptr<TRVTimer>& inActivityProgressTimer() const { return progressTimer_; }
    void setInActivityProgressTimer(std::shared_ptr<TRVTimer> timer) { progressTimer_ = std::move(timer); }

private:
    void post(const std::string& name);
    static void stopAndDrop(std::shared_ptr<TRVTimer>& timer);

    double progressInterval_ = 0;
    bool isRunning_ = false;
    double inActivityTimeInterval_ = 0;
    std::string identifier_;
    std::shared_ptr<TRVTimer> inActivityTimer_;
    std::shared_ptr<TRVTimer> progressTimer_;
};
