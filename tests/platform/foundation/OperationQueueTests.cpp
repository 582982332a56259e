/*
 * Checks the concurrency limit, ordering, waiting, cancelling and destruction of an operation
 * queue. Tests that need an operation to stay running hold it at a Gate, inspect the queue from
 * outside, and then open the gate before waiting for the end. The polling helper eventually()
 * bridges the time until worker threads reach the expected state, and gives up after a deadline so
 * that a failure does not hang the run. The last test uses the shared main queue, whose operations
 * run on the thread that drives the main run loop.
 */
#include "platform/foundation/OperationQueue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/InternalException.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/RunLoopHelpers.h"

namespace {

using namespace std::chrono_literals;
using platform::OperationQueue;

// A gate operations wait at until the test opens it.
class Gate {
public:
    // The gate never closes again, so operations that arrive after this call pass without waiting.
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void pass() {
        std::unique_lock lock(mutex_);
        // The predicate covers both spurious wake-ups and a gate that was opened before the wait
        // began.
        changed_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

// Waits, without driving the main loop, until `predicate` holds or 5 s pass.
template <typename Predicate>
bool eventually(Predicate predicate) {
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

class MaxConcurrencyTest : public ::testing::TestWithParam<int> {};

TEST_P(MaxConcurrencyTest, RunsUpToTheMaximumAtOnceAndNeverMore) {
    const int max = GetParam();
    OperationQueue queue("test.ops");
    queue.setMaxConcurrentOperationCount(max);
    Gate gate;
    std::atomic<int> inside{0};
    std::atomic<int> peak{0};
    std::atomic<int> finished{0};
    constexpr int kOperations = 20;
    for (int i = 0; i < kOperations; ++i) {
        queue.addOperation([&] {
            int now = ++inside;
            int seen = peak.load();
            // Raises `peak` without losing a higher value from another thread. With now = 3 and
            // seen = 2, if another operation stores 4 first, the exchange fails, loads 4 into
            // `seen`, and the loop ends.
            while (now > seen && !peak.compare_exchange_weak(seen, now)) {
            }
            gate.pass();
            --inside;
            ++finished;
        });
    }
    // With the gate shut, exactly `max` operations get in.
    ASSERT_TRUE(eventually([&] { return inside == max; }));
    // Reaching `max` does not show that the queue stops there. The pause gives one operation too
    // many the time to get in.
    std::this_thread::sleep_for(10ms);
    EXPECT_EQ(inside, max);
    // The count covers running and waiting operations: with a limit of 2, 2 stand at the gate and
    // 18 wait, which makes 20.
    EXPECT_EQ(queue.operationCount(), static_cast<std::size_t>(kOperations));

    gate.open();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(finished, kOperations);
    // This also covers the stretch after the gate opened, when finished operations were being
    // replaced by waiting ones.
    EXPECT_EQ(peak, max);
    EXPECT_EQ(queue.operationCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Limits, MaxConcurrencyTest, ::testing::Values(1, 2, 5));

TEST(OperationQueueTest, OneAtATimeRunsOperationsInTheOrderAdded) {
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(1);
    std::vector<int> order;  // unguarded: one operation at a time
    for (int i = 0; i < 100; ++i) {
        queue.addOperation([&order, i] { order.push_back(i); });
    }
    queue.waitUntilAllOperationsAreFinished();
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    }
}

// The inner operation is added while the outer one still runs, so the queue is never empty in
// between. The wait must last until both are done, not just those present when it began.
TEST(OperationQueueTest, WaitCoversOperationsAddedByOperations) {
    OperationQueue queue;
    std::atomic<bool> second{false};
    queue.addOperation([&] {
        std::this_thread::sleep_for(5ms);
        queue.addOperation([&] {
            std::this_thread::sleep_for(5ms);
            second = true;
        });
    });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(second);
}

TEST(OperationQueueTest, CancelDropsWaitingOperationsAndRaisingTheLimitStartsThem) {
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(1);
    Gate gate;
    std::atomic<int> ran{0};
    queue.addOperation([&] {
        gate.pass();
        ++ran;
    });
    for (int i = 0; i < 5; ++i) {
        queue.addOperation([&] { ++ran; });
    }
    ASSERT_TRUE(eventually([&] { return queue.operationCount() == 6; }));
    queue.cancelAllOperations();
    // Cancelling does not touch the operation at the gate, which still counts and still holds the
    // only slot. The five waiting ones are gone, so `ran` ends at 1.
    EXPECT_EQ(queue.operationCount(), 1u);

    // Waiting work starts as soon as the limit allows it.
    std::atomic<bool> parallelRan{false};
    queue.addOperation([&] { parallelRan = true; });
    // The gated operation keeps its slot, so the new one can start only because of the raised
    // limit. No further addOperation() call is needed to set it off.
    queue.setMaxConcurrentOperationCount(2);
    ASSERT_TRUE(eventually([&] { return parallelRan.load(); }));

    gate.open();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(ran, 1);
}

TEST(OperationQueueTest, DestructionWaitsForRunningOperationsAndDropsWaitingOnes) {
    Gate gate;
    std::atomic<bool> started{false};
    std::atomic<bool> firstFinished{false};
    std::atomic<bool> secondRan{false};
    auto queue = std::make_unique<OperationQueue>("test.dtor");
    queue->setMaxConcurrentOperationCount(1);
    queue->addOperation([&] {
        started = true;
        gate.pass();
        // Keeps the first operation running past the opening of the gate, so that destruction
        // begins before the second one gets its turn.
        std::this_thread::sleep_for(10ms);
        firstFinished = true;
    });
    queue->addOperation([&] { secondRan = true; });
    // Destruction drops operations that have not started, so the first must be running before the
    // queue is reset.
    ASSERT_TRUE(eventually([&] { return started.load(); }));

    // reset() blocks this thread until the gated operation ends, so another thread has to open the
    // gate.
    std::thread opener([&] { gate.open(); });
    queue.reset();
    EXPECT_TRUE(firstFinished);
    EXPECT_FALSE(secondRan);
    opener.join();
}

TEST(OperationQueueTest, MisuseThrows) {
    OperationQueue queue;
    EXPECT_THROW(queue.setMaxConcurrentOperationCount(0), platform::InternalException);
    std::atomic<bool> threw{false};
    // An operation that waits for its own queue would wait for itself. The call throws instead of
    // deadlocking, and the exception is caught inside the operation.
    queue.addOperation([&] {
        try {
            queue.waitUntilAllOperationsAreFinished();
        } catch (const platform::InternalException&) {
            threw = true;
        }
    });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(threw);
}

TEST(OperationQueueTest, MainQueueOperationsRunOnTheMainThreadOneAtATime) {
    // Clears work left by earlier tests and makes this thread the main thread, which is whichever
    // thread drives the loop.
    testsupport::drainMain();
    auto& main = OperationQueue::main();
    std::atomic<int> onMain{0};
    std::atomic<int> inside{0};
    std::atomic<int> peak{0};
    for (int i = 0; i < 5; ++i) {
        main.addOperation([&] {
            // A plain load and store is enough here, unlike the exchange loop above, because main
            // queue operations do not overlap.
            peak = std::max(peak.load(), ++inside);
            if (platform::RunLoop::isMainThread()) {
                ++onMain;
            }
            --inside;
        });
    }
    // From the main thread, waiting drives the run loop.
    main.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(onMain, 5);
    EXPECT_EQ(peak, 1);
}

}  // namespace
