/*
 * Checks in which order the main run loop runs posted and delayed work, how each driving call
 * ends, and which thread counts as the main one. Work may be posted from other threads, but it
 * runs only inside runUntil(), drain() or run(), on the thread that makes that call. The loop is
 * shared by the whole process, so the fixture drains it before and after each test. One test hands
 * the driving to a second thread and takes it back with a drain at its end.
 */
#include "platform/foundation/RunLoop.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/InternalException.h"
#include "tests/support/RunLoopHelpers.h"

namespace {

using namespace std::chrono_literals;
using platform::RunLoop;
using Clock = std::chrono::steady_clock;

class RunLoopTest : public ::testing::Test {
protected:
    void SetUp() override { testsupport::drainMain(); }
    void TearDown() override { testsupport::drainMain(); }
    RunLoop& loop = RunLoop::main();
};

TEST_F(RunLoopTest, RunUntilAnswersFalseAtTimeoutAndTrueOnceWorkMakesThePredicateHold) {
    auto start = Clock::now();
    EXPECT_FALSE(loop.runUntil([] { return false; }, 30ms));
    // Shows that the loop really waited, rather than giving up as soon as it found nothing to do.
    EXPECT_GE(Clock::now() - start, 30ms);

    // Set by another thread without posting anything: the predicate is
    // still looked at while the loop waits.
    std::atomic<bool> flag{false};
    std::thread setter([&] { flag = true; });
    EXPECT_TRUE(loop.runUntil([&] { return flag.load(); }, 5s));
    setter.join();

    bool ran = false;
    // `ran` can be a plain bool: the work is posted from another thread but runs on this one,
    // inside runUntil().
    std::thread poster([&] { loop.post([&] { ran = true; }); });
    EXPECT_TRUE(loop.runUntil([&] { return ran; }, 5s));
    poster.join();
}

TEST_F(RunLoopTest, DrainRunsNestedWorkInOrderButNotFutureWork) {
    std::vector<std::string> order;
    loop.post([&] {
        order.push_back("a");
        loop.post([&] {
            order.push_back("c");
            loop.post([&] { order.push_back("e"); });
        });
    });
    loop.post([&] { order.push_back("b"); });
    loop.postAfter(0ms, [&] { order.push_back("d"); });
    bool late = false;
    loop.postAfter(50ms, [&] { late = true; });

    // The count includes work posted during the drain: "a", "b" and "d", then the nested "c" and
    // "e". The 50 ms item is not due yet and stays queued.
    EXPECT_EQ(loop.drain(), 5u);
    // "d" came due before "a" posted "c".
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "d", "c", "e"}));
    EXPECT_FALSE(late);
    EXPECT_EQ(loop.drain(), 0u);
    // The delayed item holds a reference to `late`, so it has to run before this test returns.
    EXPECT_TRUE(testsupport::waitOnMain([&] { return late; }));
}

TEST_F(RunLoopTest, DelayedWorkFiresInDueOrderAndNeverEarly) {
    struct Fired {
        std::string name;
        Clock::duration at;
    };
    std::vector<Fired> fired;
    auto start = Clock::now();
    // Each block copies its name and the start time, because it runs after this lambda has
    // returned. Only `fired` is shared by reference.
    auto record = [&](std::string name) {
        return [&fired, start, name] { fired.push_back({name, Clock::now() - start}); };
    };
    loop.postAfter(60ms, record("b"));
    loop.postAfter(20ms, record("a"));
    loop.postAfter(60ms, record("c"));  // same due time as "b", posted after it
    loop.post(record("now"));

    ASSERT_TRUE(testsupport::waitOnMain([&] { return fired.size() == 4; }));
    ASSERT_EQ(fired[0].name, "now");
    EXPECT_EQ(fired[1].name, "a");
    // Only lower bounds are checked, since a busy machine may run work late but must not run it
    // early.
    EXPECT_GE(fired[1].at, 20ms);
    EXPECT_EQ(fired[2].name, "b");
    EXPECT_GE(fired[2].at, 60ms);
    EXPECT_EQ(fired[3].name, "c");
    EXPECT_GE(fired[3].at, 60ms);
}

TEST_F(RunLoopTest, WorkRunsOnlyOnTheDrivingThreadAndOnlyOneThreadDrives) {
    std::mutex mutex;
    std::vector<std::thread::id> ranOn;
    std::atomic<bool> mainThreadInsideWork{true};
    std::atomic<bool> driving{false};

    // `driving` is set by work that runs inside run(), so once the spin below ends, the other
    // thread is known to be driving the loop. The checks after it depend on that: this thread is
    // no longer the main one, and its drain() must throw.
    std::thread driver([&] {
        loop.post([&] { driving = true; });
        loop.run();
    });
    while (!driving) {
        std::this_thread::yield();
    }
    EXPECT_FALSE(RunLoop::isMainThread());
    EXPECT_THROW(loop.drain(), platform::InternalException);

    std::vector<std::thread> posters;
    for (int i = 0; i < 4; ++i) {
        posters.emplace_back([&] {
            for (int j = 0; j < 25; ++j) {
                loop.post([&] {
                    if (!RunLoop::isMainThread()) {
                        mainThreadInsideWork = false;
                    }
                    std::lock_guard lock(mutex);
                    ranOn.push_back(std::this_thread::get_id());
                });
            }
        });
    }
    for (auto& poster : posters) {
        poster.join();
    }
    // The posters have been joined, so this item sits behind all their work and the loop stops
    // only after running it.
    loop.post([&] { loop.stop(); });
    // Read before join(), which clears the id.
    auto driverId = driver.get_id();
    driver.join();

    // 4 posters times 25 items. The vector needs no lock any more because the driver thread has
    // ended.
    ASSERT_EQ(ranOn.size(), 100u);
    for (auto id : ranOn) {
        EXPECT_EQ(id, driverId);
    }
    EXPECT_TRUE(mainThreadInsideWork);

    // Driving again makes this thread the main thread.
    testsupport::drainMain();
    EXPECT_TRUE(RunLoop::isMainThread());
}

TEST_F(RunLoopTest, StopBeforeRunEndsTheNextRunAndStopInsideWorkEndsAfterThatItem) {
    // With no run in progress, the request is kept for the next run(). That run uses it up, so the
    // later run() works normally.
    loop.stop();
    bool ran = false;
    loop.post([&] { ran = true; });
    loop.run();  // returns at once; the work stays queued
    EXPECT_FALSE(ran);

    int after = 0;
    loop.post([&] { loop.stop(); });
    loop.post([&] { ++after; });
    // Runs the item left over from the first part, then the one that stops the loop. The increment
    // behind it stays queued for the drain below.
    loop.run();
    EXPECT_TRUE(ran);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(loop.drain(), 1u);
    EXPECT_EQ(after, 1);
}

TEST_F(RunLoopTest, ThrowingWorkLeavesTheDrivingCallAndKeepsTheRest) {
    bool second = false;
    loop.post([] { throw std::runtime_error("boom"); });
    loop.post([&] { second = true; });
    EXPECT_THROW(loop.drain(), std::runtime_error);
    EXPECT_FALSE(second);
    // Only one item is left: the throwing one was taken off the queue before its exception got
    // out, so it does not run again.
    EXPECT_EQ(loop.drain(), 1u);
    EXPECT_TRUE(second);
}

}  // namespace
