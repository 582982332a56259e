/*
 * Exercises the gate that turns tracking calls into notifications. The fixture subscribes to three
 * notification names on the process-wide center before a test acts, and each delivery is stored in
 * posted_ in arrival order, together with the gate's flag at that moment. The tests then check
 * that a disabled gate posts nothing, that enabling announces the lifecycle before the flag
 * changes, and that tracks carry their dictionary unchanged.
 */
#include "TRVCore/Analytics/TRVAnalyticsManager.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"

namespace {

struct Posted {
    std::string name;
    nlohmann::json userInfo;
    bool enabledAtDelivery;
};

// Records what one gate of its own posts, synchronously.
class AnalyticsManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name :
             {kCoreTrackStateNotification, kCoreTrackActionNotification, kTrackLifecycleNotification}) {
            // Filtering on &manager_ as the sender keeps posts of other managers, such as the
            // shared one, out of posted_.
            tokens_.push_back(center().addObserver(name, &manager_, nullptr, [this](const platform::Notification& n) {
                posted_.push_back({n.name, n.userInfo, manager_.enableAnalytics()});
            }));
        }
    }
    void TearDown() override {
        // The center outlives the fixture and the callbacks capture this, so they must be gone
        // before the members are destroyed.
        for (const auto& token : tokens_) {
            center().removeObserver(token);
        }
    }
    static platform::NotificationCenter& center() { return platform::NotificationCenter::defaultCenter(); }

    TRVAnalyticsManager manager_;
    std::vector<platform::NotificationCenter::ObserverToken> tokens_;
    std::vector<Posted> posted_;
};

const nlohmann::json kEvent = {{"merchant.siteclick", {{"merchant.action.type", "SignIn"}}}};

TEST_F(AnalyticsManagerTest, DisabledByDefaultPostsNothing) {
    EXPECT_FALSE(manager_.enableAnalytics());
    // This holds only while nothing earlier in the same process has enabled the shared manager.
    EXPECT_FALSE(TRVAnalyticsManager::sharedManager().enableAnalytics());

    manager_.trackStateWithDictionary(kEvent);
    manager_.trackActionWithDictionary(kEvent);

    EXPECT_TRUE(posted_.empty());
}

TEST_F(AnalyticsManagerTest, EnablingPostsLifecycleBeforeStoringThenTracksPostTheEvent) {
    manager_.setEnableAnalytics(true);
    ASSERT_EQ(posted_.size(), 1u);
    EXPECT_EQ(posted_[0].name, kTrackLifecycleNotification);
    EXPECT_TRUE(posted_[0].userInfo.is_null());
    // False although the gate is being enabled: lifecycle observers run before the new value is
    // stored.
    EXPECT_FALSE(posted_[0].enabledAtDelivery);
    EXPECT_TRUE(manager_.enableAnalytics());

    manager_.trackActionWithDictionary(kEvent);
    manager_.trackStateWithDictionary({{"merchant.pageview", {{"merchant.pagename", "SignIn"}}}});
    ASSERT_EQ(posted_.size(), 3u);
    EXPECT_EQ(posted_[1].name, kCoreTrackActionNotification);
    EXPECT_EQ(posted_[1].userInfo, kEvent);
    EXPECT_EQ(posted_[2].name, kCoreTrackStateNotification);
    EXPECT_EQ(posted_[2].userInfo.at("merchant.pageview").at("merchant.pagename"), "SignIn");

    // Every enabling call announces the lifecycle again.
    manager_.setEnableAnalytics(true);
    ASSERT_EQ(posted_.size(), 4u);
    EXPECT_EQ(posted_[3].name, kTrackLifecycleNotification);
}

TEST_F(AnalyticsManagerTest, DisablingPostsNothingAndSilencesTracks) {
    manager_.setEnableAnalytics(true);
    // Drops the lifecycle post made by enabling, so that the empty check below covers the
    // disabling call and the tracks alone.
    posted_.clear();

    manager_.setEnableAnalytics(false);
    manager_.trackStateWithDictionary(kEvent);
    manager_.trackActionWithDictionary(kEvent);

    EXPECT_TRUE(posted_.empty());
    EXPECT_FALSE(manager_.enableAnalytics());
}

TEST(AnalyticsManagerNames, AreTheHostsNotificationNames) {
    EXPECT_STREQ(kCoreTrackStateNotification, "TRVAnalyticsStateNotification");
    EXPECT_STREQ(kCoreTrackActionNotification, "TRVAnalyticsActionNotification");
    EXPECT_STREQ(kTrackLifecycleNotification, "TRVAnalyticsLifecycleNotification");
}

}  // namespace
