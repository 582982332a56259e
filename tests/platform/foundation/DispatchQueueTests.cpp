/*
 * Drives serial, global and main dispatch queues and a run-once primitive with real threads and
 * short delays. Blocks report through captured locals, so a test waits by an empty sync, a latch,
 * a join or waitOnMain before it checks what other threads did. The test thread doubles as the
 * main thread: main-queue blocks posted from elsewhere run while it drives the run loop.
 */
#include "platform/foundation/DispatchQueue.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <latch>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/InternalException.h"
#include "platform/foundation/Once.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/RunLoopHelpers.h"

namespace {

using namespace std::chrono_literals;
using platform::DispatchQueue;
using Clock = std::chrono::steady_clock;

// The main queue outlives a single test, so it is drained before and after. A block left over
// would otherwise run inside the next test, with references to locals that are gone.
class DispatchQueueTest : public ::testing::Test {
protected:
    void SetUp() override { testsupport::drainMain(); }
    void TearDown() override { testsupport::drainMain(); }
};

// Records the peak number of callers inside at once.
struct OverlapMeter {
    std::atomic<int> inside{0};
    std::atomic<int> peak{0};
    void enter() {
        int now = ++inside;
        // A failed exchange loads the current peak into seen, so the loop ends once another thread
        // has stored a value at least as high. With now at 2 and seen at 1, a rival storing 3
        // makes seen 3, and 2 is not written.
        int seen = peak.load();
        while (now > seen && !peak.compare_exchange_weak(seen, now)) {
        }
    }
    void leave() { --inside; }
};

TEST_F(DispatchQueueTest, SerialQueueRunsEachProducersWorkInOrderAndOneAtATime) {
    auto queue = DispatchQueue::serial("test.serial");
    constexpr int kProducers = 4;
    constexpr int kPerProducer = 200;
    std::vector<std::vector<int>> seen(kProducers);  // unguarded: the queue is the lock
    OverlapMeter meter;

    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            for (int i = 0; i < kPerProducer; ++i) {
                queue->async([&, p, i] {
                    meter.enter();
                    seen[static_cast<std::size_t>(p)].push_back(i);
                    // Giving up the processor inside the metered part makes an overlap more likely
                    // to show.
                    std::this_thread::yield();
                    meter.leave();
                });
            }
        });
    }
    for (auto& producer : producers) {
        producer.join();
    }
    // The producers are joined, so their 800 blocks are already queued and this empty sync returns
    // after the last of them. Until then the test thread may not read seen, which has no lock.
    queue->sync([] {});

    EXPECT_EQ(meter.peak, 1);
    for (const auto& list : seen) {
        ASSERT_EQ(list.size(), static_cast<std::size_t>(kPerProducer));
        for (int i = 0; i < kPerProducer; ++i) {
            EXPECT_EQ(list[static_cast<std::size_t>(i)], i);
        }
    }
}

TEST_F(DispatchQueueTest, SyncRunsAfterEarlierWorkOnTheQueueAndRethrows) {
    auto queue = DispatchQueue::serial("test.sync");
    std::vector<std::string> order;
    queue->async([&] {
        // Keeps the async block busy while sync is called, so a sync that overtook it would put
        // its entry first.
        std::this_thread::sleep_for(10ms);
        order.push_back("async");
    });
    bool currentInside = false;
    queue->sync([&] {
        order.push_back("sync");
        currentInside = queue->isCurrent();
    });
    EXPECT_EQ(order, (std::vector<std::string>{"async", "sync"}));
    EXPECT_TRUE(currentInside);
    EXPECT_FALSE(queue->isCurrent());

    EXPECT_THROW(queue->sync([] { throw std::runtime_error("boom"); }), std::runtime_error);
    // The turn was given back: the queue still runs work.
    std::atomic<bool> ran{false};
    queue->async([&] { ran = true; });
    queue->sync([] {});
    EXPECT_TRUE(ran);
}

TEST_F(DispatchQueueTest, NestedSyncOntoAQueueAlreadyHeldRunsInline) {
    auto a = DispatchQueue::serial("test.a");
    auto b = DispatchQueue::serial("test.b");
    std::atomic<int> depth{0};
    std::atomic<bool> done{false};
    // The calls nest a, a, b, a. A sync that waited for a queue its own caller holds would hang,
    // so depth reaches 3 only if the inner calls on a run in place.
    a->async([&] {
        a->sync([&] {
            ++depth;
            b->sync([&] {
                ++depth;
                EXPECT_TRUE(a->isCurrent());
                EXPECT_TRUE(b->isCurrent());
                a->sync([&] { ++depth; });  // a waits on this thread: run inline
            });
        });
        done = true;
    });
    a->sync([] {});
    EXPECT_TRUE(done);
    EXPECT_EQ(depth, 3);
}

TEST_F(DispatchQueueTest, MainQueueSyncRunsInlineOnTheMainThreadAndWaitsForTheDriverElsewhere) {
    testsupport::drainMain();  // this thread is now the main thread
    bool inlineRan = false;
    DispatchQueue::main()->sync([&] { inlineRan = true; });
    EXPECT_TRUE(inlineRan);

    std::atomic<bool> syncReturned{false};
    // Needs no atomic: the block that writes it is expected to run on this same thread, inside
    // waitOnMain.
    std::thread::id ranOn;
    std::thread background([&] {
        DispatchQueue::main()->sync([&] { ranOn = std::this_thread::get_id(); });
        syncReturned = true;
    });
    // Joining first would deadlock, because the background thread is stuck in sync until this
    // thread drives the loop.
    ASSERT_TRUE(testsupport::waitOnMain([&] { return syncReturned.load(); }));
    background.join();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(DispatchQueueTest, MainQueueWorkWaitsForTheRunLoop) {
    std::atomic<bool> posted{false};
    std::atomic<bool> ran{false};
    std::atomic<bool> onMain{false};
    DispatchQueue::global()->async([&] {
        platform::dispatchAsyncMain([&] {
            onMain = platform::RunLoop::isMainThread() && DispatchQueue::main()->isCurrent();
            ran = true;
        });
        posted = true;
    });
    // Spins instead of calling waitOnMain, which would drive the loop and run the block too early.
    // The flag says that the block is queued, not that it has run.
    while (!posted) {
        std::this_thread::yield();
    }
    EXPECT_FALSE(ran);  // nobody drove the loop yet
    ASSERT_TRUE(testsupport::waitOnMain([&] { return ran.load(); }));
    EXPECT_TRUE(onMain);
}

TEST_F(DispatchQueueTest, GlobalQueueRunsWorkConcurrently) {
    // Each item waits for all the others to have started: this only ends if
    // they run at the same time.
    constexpr int kItems = 6;
    std::latch allStarted(kItems);
    std::latch allDone(kItems);
    std::atomic<int> onQueue{0};
    for (int i = 0; i < kItems; ++i) {
        DispatchQueue::global()->async([&] {
            // The latch opens on the sixth arrival, so a pool that ran fewer items at once would
            // hang here rather than fail an expectation.
            allStarted.arrive_and_wait();
            if (DispatchQueue::global()->isCurrent()) {
                ++onQueue;
            }
            allDone.count_down();
        });
    }
    allDone.wait();
    EXPECT_EQ(onQueue, kItems);
}

TEST_F(DispatchQueueTest, AfterFiresInDueOrderAndNeverEarly) {
    struct Fired {
        std::string name;
        Clock::duration at;
    };
    std::mutex mutex;
    std::vector<Fired> fired;
    auto start = Clock::now();
    // Builds a block that owns a copy of name, since the parameter is gone when the timer fires.
    // The mutex is needed because the serial queue and the main thread both add to fired.
    auto record = [&](std::string name) {
        return [&, name] {
            std::lock_guard lock(mutex);
            fired.push_back({name, Clock::now() - start});
        };
    };
    auto queue = DispatchQueue::serial("test.after");
    queue->after(50ms, record("b"));
    queue->after(10ms, record("a"));
    queue->after(50ms, record("c"));
    DispatchQueue::main()->after(30ms, record("main"));

    ASSERT_TRUE(testsupport::waitOnMain([&] {
        std::lock_guard lock(mutex);
        return fired.size() == 4;
    }));
    std::vector<std::string> names;
    for (const auto& f : fired) {
        names.push_back(f.name);
    }
    // b and c are both due at 50 ms, so their order comes from the order of scheduling; a was
    // scheduled second but is due first.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "main", "b", "c"}));
    EXPECT_GE(fired[0].at, 10ms);
    EXPECT_GE(fired[1].at, 30ms);
    EXPECT_GE(fired[2].at, 50ms);
    EXPECT_GE(fired[3].at, 50ms);
}

TEST_F(DispatchQueueTest, QueueDroppedByItsOwnerStillRunsItsWork) {
    std::atomic<int> ran{0};
    std::weak_ptr<DispatchQueue> weak;
    {
        auto queue = DispatchQueue::serial("test.dropped");
        weak = queue;
        for (int i = 0; i < 10; ++i) {
            queue->async([&] { ++ran; });
        }
        queue->after(10ms, [&] { ++ran; });
    }
    // Ten immediate blocks and one delayed block make 11. The weak pointer must expire too:
    // pending work may keep the queue alive, but nothing may hold it afterwards.
    ASSERT_TRUE(testsupport::waitOnMain([&] { return ran == 11 && weak.expired(); }));
}

std::size_t processThreadCount() {
    std::size_t count = 0;
    // Linux lists one directory per thread of the process here, and the iterator skips the dot
    // entries.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        ++count;
    }
    return count;
}

TEST_F(DispatchQueueTest, ThousandsOfSerialQueuesShareAFewThreads) {
    std::vector<std::shared_ptr<DispatchQueue>> queues;
    std::atomic<int> ran{0};
    for (int i = 0; i < 2000; ++i) {
        queues.push_back(DispatchQueue::serial("test.many." + std::to_string(i)));
        queues.back()->async([&] { ++ran; });
    }
    // The vector still holds the 2000 queues when the threads are counted, so one thread per queue
    // would go far past the bound of 200.
    ASSERT_TRUE(testsupport::waitOnMain([&] { return ran == 2000; }));
    EXPECT_LT(processThreadCount(), 200u);
}

TEST(OnceTest, RunsOnceForAllThreadsAndEveryCallerSeesTheResult) {
    platform::OnceFlag flag;
    std::atomic<int> calls{0};
    int value = 0;  // written once, read by every caller after callOnce
    std::atomic<int> sawValue{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            platform::callOnce(flag, [&] {
                ++calls;
                // Keeps the first caller inside while others arrive; they must wait instead of
                // returning with value still 0.
                std::this_thread::sleep_for(5ms);
                value = 42;
            });
            if (value == 42) {
                ++sawValue;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(sawValue, 8);
    EXPECT_TRUE(flag.isDone());
}

TEST(OnceTest, AThrowingCallLeavesTheFlagUnsetAndRecursionThrows) {
    platform::OnceFlag flag;
    EXPECT_THROW(platform::callOnce(flag, [] { throw std::runtime_error("first"); }), std::runtime_error);
    EXPECT_FALSE(flag.isDone());

    // The recursive attempt counts 1 before its inner call throws and leaves the flag unset. The
    // next call therefore runs and counts 2, and the last one is skipped.
    int calls = 0;
    EXPECT_THROW(platform::callOnce(flag,
                                    [&] {
                                        ++calls;
                                        platform::callOnce(flag, [] {});
                                    }),
                 platform::InternalException);
    EXPECT_FALSE(flag.isDone());

    platform::callOnce(flag, [&] { ++calls; });
    platform::callOnce(flag, [&] { ++calls; });
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(flag.isDone());
}

}  // namespace
