/*
 * Checks which observers a post reaches, on which thread their blocks run, and what removal
 * guarantees. An observer registered with a null queue is called inside post(), on the posting
 * thread; one with a queue is called later, on that queue. Each test gets its own center, but
 * deliveries to the main queue go through the shared main run loop. The removal tests pin down the
 * central rule: once removeObserver() has returned, the block neither runs on another thread nor
 * starts again, even if a delivery was already queued.
 */
#include "platform/foundation/NotificationCenter.h"

#include <any>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/RunLoopHelpers.h"

namespace {

using namespace std::chrono_literals;
using platform::DispatchQueue;
using platform::Notification;
using platform::NotificationCenter;

class NotificationCenterTest : public ::testing::Test {
protected:
    // The main run loop outlives each test, so leftover work must run out here and in TearDown()
    // before it can reach into another test.
    void SetUp() override { testsupport::drainMain(); }
    void TearDown() override { testsupport::drainMain(); }

    NotificationCenter center;
    // Only the addresses serve as sender identities. Two separate members have different addresses
    // even though both hold 0.
    const int senderA = 0;
    const int senderB = 0;
};

// An empty name or a null sender in the registration matches everything, and both conditions must
// hold. {"", &senderA} therefore gets posts 0 and 3, while {"M", &senderB} gets none because "M"
// came from A alone. Post 2 has no sender, so it reaches only observers that did not ask for one.
TEST_F(NotificationCenterTest, DeliversByNameAndSender) {
    struct Case {
        std::string observedName;
        const void* observedSender;
        std::vector<int> expected;  // which of the posts below it receives
    };
    // Posts: 0 = "N" from A, 1 = "N" from B, 2 = "N" without sender, 3 = "M" from A.
    const std::vector<Case> cases = {
        {"N", nullptr, {0, 1, 2}}, {"N", &senderA, {0}},        {"M", &senderB, {}},
        {"", &senderA, {0, 3}},    {"", nullptr, {0, 1, 2, 3}},
    };
    std::vector<std::vector<int>> received(cases.size());
    std::vector<NotificationCenter::ObserverToken> tokens;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The null queue makes delivery finish before post() returns, so plain vectors can be
        // compared right after the posts. `i` is captured by value because the loop variable is
        // gone by then.
        tokens.push_back(center.addObserver(
            cases[i].observedName, cases[i].observedSender, nullptr,
            [&received, i](const Notification& n) { received[i].push_back(n.userInfo["post"].get<int>()); }));
    }
    center.post("N", &senderA, {{"post", 0}});
    center.post("N", &senderB, {{"post", 1}});
    center.post("N", nullptr, {{"post", 2}});
    center.post("M", &senderA, {{"post", 3}});

    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(received[i], cases[i].expected) << "observer " << i;
    }
}

TEST_F(NotificationCenterTest, SynchronousDeliveryCarriesEverythingOnThePostersThread) {
    std::thread::id deliveredOn;
    const void* object = nullptr;
    std::string payload;
    nlohmann::json userInfo;
    center.addObserver("N", nullptr, nullptr, [&](const Notification& n) {
        deliveredOn = std::this_thread::get_id();
        object = n.object;
        userInfo = n.userInfo;
        // any_cast needs the exact stored type, which is why the post passes a std::string: a bare
        // literal would be stored as const char* and the cast would throw.
        payload = std::any_cast<std::string>(n.payload);
    });
    std::thread poster([&] { center.post("N", &senderA, {{"key", "value"}}, std::string("button")); });
    // The id must be read before join(), after which the thread object no longer has one. The join
    // also makes the plain locals written by the block visible here.
    auto posterId = poster.get_id();
    poster.join();
    EXPECT_EQ(deliveredOn, posterId);
    EXPECT_EQ(object, &senderA);
    EXPECT_EQ(userInfo, (nlohmann::json{{"key", "value"}}));
    EXPECT_EQ(payload, "button");
}

TEST_F(NotificationCenterTest, QueuedDeliveryRunsOnTheObserversQueue) {
    auto serial = DispatchQueue::serial("test.observer");
    std::atomic<bool> onSerial{false};
    std::atomic<bool> serialDelivered{false};
    center.addObserver("N", nullptr, serial, [&](const Notification&) {
        onSerial = serial->isCurrent();
        serialDelivered = true;
    });
    std::atomic<bool> onMain{false};
    std::atomic<bool> mainDelivered{false};
    center.addObserver("N", nullptr, DispatchQueue::main(), [&](const Notification& n) {
        onMain = platform::RunLoop::isMainThread() && n.userInfo["k"] == 1;
        mainDelivered = true;
    });

    std::thread poster([&] { center.post("N", nullptr, {{"k", 1}}); });
    poster.join();
    // The join ensures the delivery is already queued. A serial queue works in order, so this
    // empty block returns only after that delivery has run.
    serial->sync([] {});
    EXPECT_TRUE(serialDelivered);
    EXPECT_TRUE(onSerial);
    EXPECT_FALSE(mainDelivered);  // waits for the main run loop
    ASSERT_TRUE(testsupport::waitOnMain([&] { return mainDelivered.load(); }));
    EXPECT_TRUE(onMain);
}

TEST_F(NotificationCenterTest, ObserversAddedOrRemovedDuringAPostAreHandledSafely) {
    std::vector<std::string> calls;
    NotificationCenter::ObserverToken first;
    NotificationCenter::ObserverToken second;
    NotificationCenter::ObserverToken added;
    // Changes the observer list from inside a post. "second" was registered when the post began,
    // but is removed before its turn and must be skipped. "added" joins during the post and is
    // first called by the next one. The tokens are captured by reference, since `second` and
    // `added` are filled in later.
    first = center.addObserver("N", nullptr, nullptr, [&](const Notification&) {
        calls.push_back("first");
        center.removeObserver(second);
        center.removeObserver(first);  // its own token: must not wait for itself
        if (!added) {
            added = center.addObserver("N", nullptr, nullptr, [&](const Notification&) { calls.push_back("added"); });
        }
    });
    second = center.addObserver("N", nullptr, nullptr, [&](const Notification&) { calls.push_back("second"); });

    center.post("N");
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    center.post("N");
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "added"}));
    center.removeObserver(added);
    center.removeObserver(added);  // twice is harmless
    center.removeObserver(nullptr);
    center.post("N");
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(NotificationCenterTest, RemoveWaitsForABlockRunningOnAnotherThread) {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    std::atomic<bool> finished{false};
    auto token = center.addObserver("N", nullptr, nullptr, [&](const Notification&) {
        {
            std::lock_guard lock(mutex);
            entered = true;
        }
        changed.notify_all();
        // Keeps the block busy while the other thread calls removeObserver(). A removal that did
        // not wait would return with `finished` still false.
        std::this_thread::sleep_for(30ms);
        finished = true;
    });
    std::thread poster([&] { center.post("N"); });
    {
        // Removal must start after the block has been entered. Otherwise the observer could be
        // gone before the poster reached it, and `finished` would never be set.
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 5s, [&] { return entered; }));
    }
    center.removeObserver(token);
    EXPECT_TRUE(finished);
    poster.join();
}

TEST_F(NotificationCenterTest, QueuedDeliveryAfterRemovalDoesNothing) {
    std::atomic<int> calls{0};
    auto token = center.addObserver("N", nullptr, DispatchQueue::main(), [&](const Notification&) { ++calls; });
    // The delivery is now queued but cannot run, because this thread has not driven the main loop.
    // The removal thus falls between queueing and delivery.
    center.post("N");
    center.removeObserver(token);
    testsupport::drainMain();
    EXPECT_EQ(calls, 0);
}

TEST_F(NotificationCenterTest, ConcurrentPostsAndRemovalNeverCallARemovedObserver) {
    std::atomic<bool> removed{false};
    std::atomic<int> lateCalls{0};
    std::atomic<int> calls{0};
    auto token = center.addObserver("N", nullptr, nullptr, [&](const Notification&) {
        ++calls;
        // `removed` is set only after removeObserver() has returned, so a call that sees it true
        // has outlived the removal.
        if (removed) {
            ++lateCalls;
        }
    });
    std::atomic<bool> stop{false};
    std::vector<std::thread> posters;
    for (int i = 0; i < 3; ++i) {
        posters.emplace_back([&] {
            while (!stop) {
                center.post("N");
            }
        });
    }
    // Makes sure the posters are well under way, so that the removal competes with posts in
    // progress.
    while (calls < 100) {
        std::this_thread::yield();
    }
    center.removeObserver(token);
    removed = true;
    // The posters keep posting for a while after the removal, which gives a late call time to show
    // up.
    std::this_thread::sleep_for(5ms);
    stop = true;
    for (auto& poster : posters) {
        poster.join();
    }
    EXPECT_EQ(lateCalls, 0);
}

}  // namespace
