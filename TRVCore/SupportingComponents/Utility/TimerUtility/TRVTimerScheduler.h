// Where TRVTimer's firings are scheduled and what "uptime" it measures
// against. The default scheduler fires on the main queue after a real
// delay and reads the uptime from the current clock (Clock.h) and the
// system's boot time; a test installs a TRVManualTimerScheduler and moves
// its clock instead of sleeping.
//
// Thread-safety: current() and setCurrent() may be called from any thread;
// implementations answer uptime() and schedule() from any thread.
#pragma once

#include <functional>
#include <memory>

#include "TRVCore/SupportingComponents/Utility/TimerUtility/TRVScheduledTimer.h"

class TRVTimerScheduler {
public:
    virtual ~TRVTimerScheduler() = default;

    // Seconds since the device booted, whole seconds; -1 when the boot time
    // is unknown.
    virtual double uptime() const = 0;

    // Calls `work` on the main thread once `seconds` have passed (at once
    // for 0 or less), unless the answered firing is invalidated first.
    virtual std::shared_ptr<TRVScheduledTimer> schedule(double seconds, std::function<void()> work) = 0;

    // The installed scheduler: the system one unless another was installed.
    static std::shared_ptr<TRVTimerScheduler> current();
    // Installs `scheduler` for every timer started from now on; nullptr
    // restores the system scheduler.
    static void setCurrent(std::shared_ptr<TRVTimerScheduler> scheduler);
    // The default: DispatchQueue::main()->after() and the boot time.
    static std::shared_ptr<TRVTimerScheduler> system();
};
