/*
 * Follows tracks from the analytics gate to the hooks of TRVOmnitureManager. The gate posts on a
 * worker thread, the manager queues the payload for the main queue, and a recording subclass notes
 * the hook, the data and the thread when that queue runs. Tests therefore have to pump the main
 * queue before they look for deliveries, and they hold the manager by shared_ptr because its
 * observers do not keep it alive.
 */
#include "TRVCore/Analytics/Omniture/TRVOmnitureManager.h"

#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TRVCore/Analytics/TRVAnalyticsManager.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/RunLoopHelpers.h"

namespace {

struct Delivery {
    bool state;  // false: action
    nlohmann::json data;
    std::thread::id thread;
};

class RecordingOmniture : public TRVOmnitureManager {
public:
    // Observing starts once a shared_ptr owns the object, since a weak reference to it cannot be
    // had inside its constructor; the private constructor steers tests through here.
    static std::shared_ptr<RecordingOmniture> make() {
        std::shared_ptr<RecordingOmniture> manager(new RecordingOmniture());
        manager->startObserving();
        return manager;
    }
    void trackStateWithData(const nlohmann::json& data) override {
        deliveries.push_back({true, data, std::this_thread::get_id()});
    }
    void trackActionWithData(const nlohmann::json& data) override {
        deliveries.push_back({false, data, std::this_thread::get_id()});
    }

    std::vector<Delivery> deliveries;  // touched on the main queue only

private:
    RecordingOmniture() = default;
};

class OmnitureManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::drainMain();
        gate_.setEnableAnalytics(true);
    }
    void TearDown() override { testsupport::drainMain(); }

    // Tracks from another thread, as the library's background work does.
    void trackOffMain(const nlohmann::json& state, const nlohmann::json& action) {
        // Joining means both posts are done on return, state before action, and keeps the captured
        // references valid for the thread.
        std::thread([&] {
            gate_.trackStateWithDictionary(state);
            gate_.trackActionWithDictionary(action);
        }).join();
    }

    TRVAnalyticsManager gate_;
};

TEST_F(OmnitureManagerTest, HandsStateAndActionPayloadsToTheHooksOnTheMainQueue) {
    auto manager = RecordingOmniture::make();
    const nlohmann::json state = {{"merchant.pageview", {{"merchant.pagename", "OTP"}}}};
    const nlohmann::json action = {{"merchant.siteclick", {{"merchant.action.name", "LoginSubmit"}}}};

    trackOffMain(state, action);
    // Nothing runs until the main queue does.
    EXPECT_TRUE(manager->deliveries.empty());

    ASSERT_TRUE(testsupport::waitOnMain([&] { return manager->deliveries.size() == 2; }));
    EXPECT_TRUE(manager->deliveries[0].state);
    EXPECT_EQ(manager->deliveries[0].data, state);
    EXPECT_FALSE(manager->deliveries[1].state);
    EXPECT_EQ(manager->deliveries[1].data, action);
    for (const auto& delivery : manager->deliveries) {
        EXPECT_EQ(delivery.thread, std::this_thread::get_id());
    }
}

TEST_F(OmnitureManagerTest, LifecycleReachesNoHook) {
    auto manager = RecordingOmniture::make();
    gate_.setEnableAnalytics(true);
    // The drain gives a wrongly queued lifecycle delivery its chance to show up; without it the
    // list would be empty in either case.
    testsupport::drainMain();
    EXPECT_TRUE(manager->deliveries.empty());
}

TEST_F(OmnitureManagerTest, ObserversHoldTheInstanceWeakly) {
    auto manager = RecordingOmniture::make();
    std::weak_ptr<RecordingOmniture> weak = manager;
    trackOffMain({{"a", 1}}, {{"b", 2}});

    // Deliveries still queued must not keep it alive nor reach it.
    manager.reset();
    EXPECT_TRUE(weak.expired());
    testsupport::drainMain();

    // A new instance has to receive just its own pair; the earlier payloads, queued while the dead
    // one was observing, must not turn up here.
    auto next = RecordingOmniture::make();
    trackOffMain({{"c", 3}}, {{"d", 4}});
    ASSERT_TRUE(testsupport::waitOnMain([&] { return next->deliveries.size() == 2; }));
    EXPECT_EQ(next->deliveries[0].data, nlohmann::json({{"c", 3}}));
}

}  // namespace
