/*
 * Checks a value wrapped with a lock: copies out, replacement of the whole or of one field, and
 * work done in place through with. The tests probe what the lock must cover, a complete
 * read-modify-write step, and what it must not, the destructor of a replaced value.
 */
#include "platform/foundation/Guarded.h"

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using platform::Guarded;

TEST(GuardedTest, GetCopiesSetAndExchangeReplace) {
    Guarded<std::string> text("first");
    std::string copy = text.get();
    copy += " changed";
    EXPECT_EQ(text.get(), "first");

    text.set("second");
    EXPECT_EQ(text.get(), "second");
    EXPECT_EQ(text.exchange("third"), "second");
    EXPECT_EQ(text.get(), "third");

    // A const wrapper passes its value to with as const, so it can be inspected without a copy.
    const Guarded<std::vector<int>> empty;
    EXPECT_TRUE(empty.with([](const std::vector<int>& values) { return values.empty(); }));
}

TEST(GuardedTest, MemberAccessReadsAndReplacesOneFieldOnly) {
    struct Settings {
        std::string name = "none";
        int count = 0;
    };
    Guarded<Settings> settings;
    settings.set(&Settings::name, "shop");
    settings.with([](Settings& value) { value.count = 3; });
    EXPECT_EQ(settings.get(&Settings::name), "shop");
    EXPECT_EQ(settings.get(&Settings::count), 3);
    settings.set(&Settings::count, 4);
    EXPECT_EQ(settings.get().name, "shop");
    EXPECT_EQ(settings.get().count, 4);
}

// Without the lock around the whole step, increments from several threads
// overwrite each other (and the thread sanitizer reports the race).
TEST(GuardedTest, ReadModifyWriteFromManyThreadsLosesNothing) {
    // Both fields change under one lock, so a copy with count 5 and mirror 4 would prove that get
    // saw a half-done step.
    struct Pair {
        int count = 0;
        int mirror = 0;
    };
    Guarded<Pair> pair;
    constexpr int kThreads = 8;
    constexpr int kSteps = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&pair] {
            for (int i = 0; i < kSteps; ++i) {
                pair.with([](Pair& value) {
                    ++value.count;
                    ++value.mirror;
                });
                const Pair seen = pair.get();
                ASSERT_EQ(seen.count, seen.mirror);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    const Pair total = pair.get();
    // 8 threads times 2000 steps give 16000 in each field, and less if an increment was lost.
    EXPECT_EQ(total.count, kThreads * kSteps);
    EXPECT_EQ(total.mirror, kThreads * kSteps);
}

// A replaced value is destroyed once the lock is free again, so a destructor
// that reads the same Guarded does not deadlock.
TEST(GuardedTest, ReplacedValueIsDestroyedOutsideTheLock) {
    struct Probe {
        std::function<void()> onDestroy;
        ~Probe() { onDestroy(); }
    };
    Guarded<std::shared_ptr<Probe>> slot;
    bool sawReplacement = false;
    auto probe = std::make_shared<Probe>();
    // Runs in the destructor and calls back into slot, which must already hold the new null value.
    probe->onDestroy = [&] { sawReplacement = slot.get() == nullptr; };
    // Moving leaves the slot as sole owner, so the next set destroys the Probe right there instead
    // of when the test ends.
    slot.set(std::move(probe));

    slot.set(nullptr);
    EXPECT_TRUE(sawReplacement);
}

}  // namespace
