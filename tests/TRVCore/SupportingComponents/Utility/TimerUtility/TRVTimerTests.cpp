/*
 * Checks the one-shot timer, the inactivity timer built on notifications, and monitors that share
 * a name, all without waiting for real time. The fixture installs a manual scheduler before a test
 * creates its timers, and each advance lets the firings that fall due run. Callbacks and observers
 * note the moment they ran, and the tests compare those moments with the expected seconds. The
 * scheduler, the notification center and the application object are process-wide, so the fixture's
 * destructor puts them back. Going to the background and returning are simulated through the
 * application object.
 */
#include "TRVCore/SupportingComponents/Utility/TimerUtility/TRVTimer.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "TRVCore/SupportingComponents/Utility/TimerUtility/TRVInActivityTimer.h"
#include "TRVCore/SupportingComponents/Utility/TimerUtility/TRVManualTimerScheduler.h"
#include "TRVCore/SupportingComponents/Utility/TimerUtility/TRVMonitor.h"
#include "platform/foundation/InternalException.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "tests/support/RunLoopHelpers.h"

namespace {

// Every test runs on a manual clock: uptime starts at 1000 s and only
// advance() moves it.
class TimerTest : public ::testing::Test {
protected:
    // Uptime is the clock's time less the second argument: 1,000,000 - 999,000 = 1000 s. The
    // scheduler shares this clock, so moving one moves the other.
    TimerTest()
        : clock(std::make_shared<platform::ManualClock>(platform::Date::fromTimeIntervalSince1970(1'000'000))),
          scheduler(std::make_shared<TRVManualTimerScheduler>(clock, 999'000)) {
        TRVTimerScheduler::setCurrent(scheduler);
    }
    // The order matters. The observers capture this fixture, so they are removed first; the main
    // queue is then drained while the manual scheduler is still the current one, and the shared
    // state is reset last.
    ~TimerTest() override {
        for (const auto& token : observers) {
            platform::NotificationCenter::defaultCenter().removeObserver(token);
        }
        testsupport::drainMain();
        TRVTimerScheduler::setCurrent(nullptr);
        platform::ui::Application::shared().resetForTesting();
    }

    // Takes off the starting uptime of 1000 s, so tests can write times as seconds since their
    // start.
    double now() const { return scheduler->uptime() - 1000; }

    // Records the seconds since the test began at which `name` was posted.
    std::shared_ptr<std::vector<double>> record(const std::string& name, const void** sender = nullptr) {
        // The vector is shared between the observer and the test, so the test can read it while
        // later postings still add to it.
        auto times = std::make_shared<std::vector<double>>();
        observers.push_back(platform::NotificationCenter::defaultCenter().addObserver(
            name, nullptr, nullptr, [this, times, sender](const platform::Notification& n) {
                times->push_back(now());
                // Each posting overwrites the sender, so the last one stays. The caller's pointer
                // has to remain valid for as long as the notification may be posted.
                if (sender != nullptr) {
                    *sender = n.object;
                }
            }));
        return times;
    }

    // Members are initialized in the order declared here, and the scheduler is built from the
    // clock, so the clock has to come first.
    std::shared_ptr<platform::ManualClock> clock;
    std::shared_ptr<TRVManualTimerScheduler> scheduler;
    std::vector<platform::NotificationCenter::ObserverToken> observers;
};

TEST_F(TimerTest, FiresOnceAfterItsIntervalOnTheMainQueue) {
    auto timer = TRVTimer::create();
    std::vector<double> fired;
    timer->setTimeInterval(100);
    timer->startWithCallBack([&] { fired.push_back(now()); });
    EXPECT_EQ(timer->state(), TRVTimerState::running);
    scheduler->advance(40);
    EXPECT_EQ(timer->elapsedTimeInterval(), 40);
    EXPECT_EQ(timer->remainingTimeInterval(), 60);
    // Brings the clock to 99 s, one second short. The next advance lands exactly on 100, which
    // already counts as due.
    scheduler->advance(59);
    EXPECT_TRUE(fired.empty());
    scheduler->advance(1);
    EXPECT_EQ(fired, std::vector<double>{100});
    EXPECT_EQ(timer->state(), TRVTimerState::stopped);
    EXPECT_EQ(timer->remainingTimeInterval(), 0);
    // The timer is one-shot: five further intervals pass without a second firing.
    scheduler->advance(500);
    EXPECT_EQ(fired.size(), 1u);
}

TEST_F(TimerTest, StopInvalidatesAndResetStartsAFullInterval) {
    auto timer = TRVTimer::create();
    int fired = 0;
    timer->setTimeInterval(100);
    timer->startWithCallBack([&] { ++fired; });
    scheduler->advance(60);
    // Resetting at 60 s drops the time already run, so the firing moves from 100 to 160. The next
    // advance reaches 159 and must find nothing.
    timer->reset();
    scheduler->advance(99);
    EXPECT_EQ(fired, 0);
    scheduler->advance(1);
    EXPECT_EQ(fired, 1);

    timer->resetWithTimeInterval(10);
    timer->stop();
    // Stopping has to take the firing out of the scheduler, not merely mute the callback.
    EXPECT_EQ(scheduler->pendingCount(), 0u);
    scheduler->advance(50);
    EXPECT_EQ(fired, 1);
}

TEST_F(TimerTest, StartingAgainReplacesThePendingFiring) {
    auto timer = TRVTimer::create();
    std::vector<double> fired;
    timer->setTimeInterval(100);
    timer->startWithCallBack([&] { fired.push_back(now()); });
    scheduler->advance(50);
    // The second start comes at 50 s and makes the timer due at 150. If the first firing were
    // still pending, the list would also hold 100.
    timer->startWithCallBack([&] { fired.push_back(now()); });
    scheduler->advance(200);
    EXPECT_EQ(fired, std::vector<double>{150});
}

// All times are seconds counted from the start of the timer, whose interval is 100.
struct BackgroundCase {
    double enterBackgroundAt;
    double returnAt;
    double firesAt;
};

TEST_F(TimerTest, BackgroundTimeCountsAndAnOverdueTimerFiresOnReturn) {
    // Time in the background counts as elapsed. In the first case the timer returns at 50 with 50
    // s left and fires at 100 as planned; in the second it is 20 s overdue and fires on return at
    // 120. Had the pause stopped the count, the remaining 70 s would have given 120 and 190.
    const BackgroundCase cases[] = {{30, 50, 100}, {30, 120, 120}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.returnAt);
        // The clock runs on from case to case (the second starts at 250), so firings are measured
        // from this point.
        const double start = now();
        auto timer = TRVTimer::create();
        std::vector<double> fired;
        timer->setTimeInterval(100);
        timer->startWithCallBack([&] { fired.push_back(now() - start); });
        scheduler->advance(c.enterBackgroundAt);
        platform::ui::Application::shared().simulateEnterBackground();
        EXPECT_EQ(timer->state(), TRVTimerState::paused);
        // A paused timer leaves nothing in the scheduler, which is why the advance below can pass
        // its end without a firing.
        EXPECT_EQ(scheduler->pendingCount(), 0u);
        scheduler->advance(c.returnAt - c.enterBackgroundAt);
        EXPECT_TRUE(fired.empty());
        platform::ui::Application::shared().simulateEnterForeground();
        scheduler->advance(200);
        EXPECT_EQ(fired, std::vector<double>{c.firesAt});
    }
}

TEST_F(TimerTest, TimerStoppedWhilePausedDoesNotFireOnReturn) {
    auto timer = TRVTimer::create();
    int fired = 0;
    timer->setTimeInterval(100);
    timer->startWithCallBack([&] { ++fired; });
    platform::ui::Application::shared().simulateEnterBackground();
    // Stopping must also cancel the pending resume. Otherwise the return at 150 s would find the
    // timer overdue and fire it.
    timer->stop();
    scheduler->advance(150);
    platform::ui::Application::shared().simulateEnterForeground();
    scheduler->advance(150);
    EXPECT_EQ(fired, 0);
}

TEST_F(TimerTest, InactivityTimerPostsAfterTheDefaultIntervalAndStops) {
    auto inactivity = TRVInActivityTimer::create();
    const void* sender = nullptr;
    // Created without a name, the inactivity timer posts under this default one.
    const auto detected = record(kTRVUserInActivityDetectedNotification, &sender);
    inactivity->start();
    EXPECT_TRUE(inactivity->isRunning());
    EXPECT_EQ(inactivity->inActivityTimeInterval(), 300);
    scheduler->advance(299);
    EXPECT_TRUE(detected->empty());
    scheduler->advance(1);
    EXPECT_EQ(*detected, std::vector<double>{300});
    // The notification's object is the inactivity timer itself, not a timer it uses inside, so
    // observers can tell several apart.
    EXPECT_EQ(sender, inactivity.get());
    EXPECT_FALSE(inactivity->isRunning());
    // After it has run out, the intervals read 0 and no longer the 300 of the finished run.
    EXPECT_EQ(inactivity->inActivityTimeInterval(), 0);
    EXPECT_EQ(inactivity->elapsedTimeInterval(), 0);
}

TEST_F(TimerTest, ActivityResetsTheInactivityInterval) {
    // The name given here replaces the default, so the observer below listens for it.
    auto inactivity = TRVInActivityTimer::create("custom_idle");
    const auto detected = record("custom_idle");
    inactivity->startWithInActivityTimeInterval(120);
    scheduler->advance(100);
    EXPECT_EQ(inactivity->remainingTimeInterval(), 20);
    inactivity->reset();
    scheduler->advance(119);
    EXPECT_TRUE(detected->empty());
    // The reset at 100 made the timer due at 220. This one, at 219, replaces both interval and
    // start, giving 219 + 30 = 249.
    inactivity->resetWithTimeInterval(30);
    scheduler->advance(30);
    EXPECT_EQ(*detected, std::vector<double>{249});
}

TEST_F(TimerTest, ProgressNotificationsFallOnEveryStepBeforeTheEnd) {
    auto inactivity = TRVInActivityTimer::create();
    const auto progress = record(kTRVUserInActivityProgressDetectedNotification);
    const auto detected = record(kTRVUserInActivityDetectedNotification);
    // The second argument is the step between progress notifications.
    inactivity->startWithInActivityTimeInterval(300, 60);
    scheduler->advance(400);
    // The step at 300 falls together with the end and is left out, so the end is announced once,
    // as a detection. Advancing to 400 shows that no step follows at 360 either.
    EXPECT_EQ(*progress, (std::vector<double>{60, 120, 180, 240}));
    EXPECT_EQ(*detected, std::vector<double>{300});
    EXPECT_EQ(inactivity->inActivityProgressTimer(), nullptr);
}

TEST_F(TimerTest, StopEndsBothTimers) {
    auto inactivity = TRVInActivityTimer::create();
    const auto progress = record(kTRVUserInActivityProgressDetectedNotification);
    const auto detected = record(kTRVUserInActivityDetectedNotification);
    inactivity->startWithInActivityTimeInterval(300, 60);
    scheduler->advance(90);
    // Stopped at 90, after the step at 60. Both the step due at 120 and the end due at 300 have to
    // be gone.
    inactivity->stop();
    scheduler->advance(400);
    EXPECT_EQ(*progress, std::vector<double>{60});
    EXPECT_TRUE(detected->empty());
    EXPECT_EQ(scheduler->pendingCount(), 0u);
}

TEST_F(TimerTest, BadIntervalsRaiseInvalidArgument) {
    auto inactivity = TRVInActivityTimer::create();
    // One timer object serves all the cases. An equal step is refused as well as a longer one. For
    // (0, 10) the step also exceeds the interval, yet the reason names the interval, so the check
    // for a positive interval comes before the comparison.
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[&] { inactivity->startWithInActivityTimeInterval(60, 60); },
         "ProgressNotificationTimeInterval is higher than OR Equal to InActivityTimeInterval."},
        {[&] { inactivity->startWithInActivityTimeInterval(0, 10); }, "InValid InActivityTime Interval."},
        {[&] { inactivity->startWithInActivityTimeInterval(100, -1); },
         "InValid InActivityProgressNotificationTime Interval."},
        {[&] { inactivity->startWithInActivityTimeInterval(-5); }, "InValid InActivityTime Interval."},
        {[&] { inactivity->resetWithTimeInterval(0); }, "InValid InActivityTime Interval."},
        {[&] { inactivity->resetProgressInterval(0); }, "InValid progressTimeInterval Interval."},
    };
    for (const auto& [call, reason] : cases) {
        try {
            call();
            // Reached when the call returns normally, since a refused argument leaves the block by
            // the exception.
            ADD_FAILURE() << "no exception for " << reason;
        } catch (const platform::InternalException& exception) {
            EXPECT_EQ(exception.name(), "NSInvalidArgumentException");
            EXPECT_EQ(exception.reason(), reason);
        }
    }
    // A refused call must leave nothing half started, so arguments have to be checked before a
    // timer is created or scheduled.
    EXPECT_EQ(inactivity->inActivityTimer(), nullptr);
    EXPECT_EQ(scheduler->pendingCount(), 0u);
}

TEST_F(TimerTest, MonitorsOfOneNameAllRunWhenEitherTimerRunsOut) {
    // The counters are declared before the monitors and so outlive them, as the callbacks hold
    // references to them.
    int first = 0;
    int second = 0;
    TRVMonitor a("session_idle", [&] { ++first; });
    TRVMonitor b("session_idle", [&] { ++second; });
    a.startTimer(50);
    EXPECT_TRUE(a.isTimerRunning());
    EXPECT_FALSE(b.isTimerRunning());
    scheduler->advance(50);
    EXPECT_EQ(first, 1);
    // Only `a` was started, yet the callback of `b` runs too: running out is announced under the
    // shared name, while each monitor keeps its own timer.
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(a.isTimerRunning());

    b.startTimer(10);
    b.stopTimer();
    scheduler->advance(20);
    // The sum is still 2 from the first round, so a stopped timer has announced nothing to either
    // monitor.
    EXPECT_EQ(first + second, 2);
}

}  // namespace
