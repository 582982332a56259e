/*
 * Checks how feature flags are worked out from the global and country configuration, and how
 * observers hear of a change. A configuration is applied through static calls to one shared
 * instance, which then posts a notification without any data, so observers read the new values
 * back from that instance. Because the instance is shared, the fixture resets it before and after
 * each test. The last tests apply flags on another thread, to check where the notification runs
 * and that reading during a change works.
 */
#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"

#include <array>
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"

namespace {

using Flags = std::array<bool, 7>;

// The position in the array is the only label a flag has here, so this order must match the
// expected arrays: 0 is biometrics, 3 express pairing, 4 add card, 5 PIN authentication and 6 RPD
// checkout.
Flags current() {
    const auto& f = TRQRPDFeatureFlags::sharedInstance();
    return {f.isBiometricsEnabled(),     f.isAnalyticsEnabled(), f.isAppToWebCheckoutEnabled(),
            f.isExpressPairingEnabled(), f.isAddCardEnabled(),   f.isPinAuthenticationEnabled(),
            f.isRPDCheckoutEnabled()};
}

constexpr Flags kInitial{true, true, true, true, true, false, true};
constexpr Flags kAllOff{false, false, false, false, false, false, false};

class FeatureFlagsTest : public ::testing::Test {
protected:
    FeatureFlagsTest() {
        TRQRPDFeatureFlags::sharedInstance().setupDefaultConfiguration();
        token_ = platform::NotificationCenter::defaultCenter().addObserver(
            TRQRPDFeatureFlagUpdateNotification, nullptr, nullptr, [this](const platform::Notification& n) {
                // The notification carries neither sender nor data, so an observer has to ask the
                // shared instance.
                EXPECT_EQ(n.object, nullptr);
                EXPECT_TRUE(n.userInfo.is_null());
                // The observer sees the new values, as start-up's observer relies on.
                seenBiometrics_ = TRQRPDFeatureFlags::sharedInstance().isBiometricsEnabled();
                ++notifications_;
            });
    }
    ~FeatureFlagsTest() override {
        // The observer goes first, since its callback writes to this fixture's members and must
        // not outlive them.
        platform::NotificationCenter::defaultCenter().removeObserver(token_);
        TRQRPDFeatureFlags::sharedInstance().setupDefaultConfiguration();
    }

    platform::NotificationCenter::ObserverToken token_;
    // The callback runs on whichever thread applies the flags, and some tests use a worker, hence
    // the atomics.
    std::atomic<int> notifications_{0};
    std::atomic<bool> seenBiometrics_{true};
};

TEST(FeatureFlagsDefaults, ANewInstanceHasEveryFlagOnButPinAuthentication) {
    // A separate instance is used, so the values come from construction and not from a reset of
    // the shared one.
    TRQRPDFeatureFlags flags;
    EXPECT_TRUE(flags.isBiometricsEnabled());
    EXPECT_TRUE(flags.isAnalyticsEnabled());
    EXPECT_TRUE(flags.isAppToWebCheckoutEnabled());
    EXPECT_TRUE(flags.isExpressPairingEnabled());
    EXPECT_TRUE(flags.isAddCardEnabled());
    EXPECT_FALSE(flags.isPinAuthenticationEnabled());
    EXPECT_TRUE(flags.isRPDCheckoutEnabled());
}

TEST_F(FeatureFlagsTest, MergesGlobalAndCountrySetsAndSwitchesAbsentKeysOff) {
    struct Case {
        const char* name;
        const char* config;
        const char* locale;
        Flags expected;
    };
    // In the first case the global set turns biometrics on and PIN off, and the entry for AE, the
    // region of ar_AE, then turns PIN on. That leaves positions 0 and 5 on. The five keys that
    // neither set sends go off, even though four of them, and more, start as on. In the other
    // cases 1 counts as on, while 0, null and text count as off.
    const Case cases[] = {
        {"country overlays global",
         R"({"globalConfig": {"featureFlagsState": {"biometrics": true, "pinAuthentication": false}},
             "countries": [{"name": "AE", "featureFlagsState": {"pinAuthentication": true}}]})",
         "ar_AE",
         {true, false, false, false, false, true, false}},
        {"only the first matching country overlays",
         R"({"globalConfig": {"featureFlagsState": {"analytics": 1}},
             "countries": [{"name": "US", "featureFlagsState": {"addCard": true}},
                           {"name": "US", "featureFlagsState": {"RPDCheckout": true}}]})",
         "en_US",
         {false, true, false, false, true, false, false}},
        {"no global set applies nothing of the country",
         R"({"globalConfig": {}, "countries": [{"name": "US", "featureFlagsState": {"RPDCheckout": true}}]})", "en_US",
         kAllOff},
        {"no matching country keeps the global set",
         R"({"globalConfig": {"featureFlagsState": {"RPDCheckout": true, "addCard": 0}},
             "countries": [{"name": "GB", "featureFlagsState": {"addCard": true}}]})",
         "en_US",
         {false, false, false, false, false, false, true}},
        {"wrong shapes read as off or as no overlay",
         R"({"globalConfig": {"featureFlagsState": {"biometrics": "yes", "analytics": null, "RPDCheckout": true}},
             "countries": [7, {"name": "US", "featureFlagsState": ["addCard"]}]})",
         "en_US",
         {false, false, false, false, false, false, true}},
        {"a global set that is not an object is no set",
         R"({"globalConfig": {"featureFlagsState": [true]}, "countries": {"name": "US"}})", "en_US", kAllOff},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the initial values, so a flag that ends up off was switched off by
        // this configuration and not by the case before.
        TRQRPDFeatureFlags::sharedInstance().setupDefaultConfiguration();
        // The count is taken after the reset, so only the call under test can add to it.
        const int before = notifications_;
        TRQRPDFeatureFlags::initializeWithConfig(nlohmann::json::parse(c.config), platform::Locale(c.locale));
        EXPECT_EQ(current(), c.expected);
        EXPECT_EQ(notifications_, before + 1);
    }
}

TEST_F(FeatureFlagsTest, NoConfigurationRestoresTheInitialValuesAndNotifies) {
    // An empty set is still a configuration and turns everything off, whereas null below means
    // there is none and brings the initial values back.
    TRQRPDFeatureFlags::setConfigFlags(nlohmann::json::object());
    ASSERT_EQ(current(), kAllOff);
    // The member starts as true, so false proves that the observer ran and read the value after it
    // had changed.
    EXPECT_FALSE(seenBiometrics_);
    notifications_ = 0;

    TRQRPDFeatureFlags::initializeWithConfig(nullptr, platform::Locale("en_US"));
    EXPECT_EQ(current(), kInitial);
    EXPECT_EQ(notifications_, 1);
    EXPECT_TRUE(seenBiometrics_);
}

TEST_F(FeatureFlagsTest, NotificationIsPostedSynchronouslyOnTheApplyingThread) {
    // A plain variable is enough: the callback writes it on the worker, and the join comes before
    // it is read here.
    std::thread::id observed;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        TRQRPDFeatureFlagUpdateNotification, nullptr, nullptr,
        [&](const platform::Notification&) { observed = std::this_thread::get_id(); });
    std::thread::id applier;
    std::thread worker([&] {
        applier = std::this_thread::get_id();
        TRQRPDFeatureFlags::setConfigFlags(nlohmann::json{{"biometrics", true}});
    });
    worker.join();
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(observed, applier);
    EXPECT_TRUE(TRQRPDFeatureFlags::sharedInstance().isBiometricsEnabled());
}

TEST_F(FeatureFlagsTest, FlagsAppliedOnAWorkerAreReadSafelyElsewhere) {
    // Applied on the parsing queue, read on the main queue; under the thread
    // sanitizer an unguarded flag shows here.
    TRQRPDFeatureFlags::setConfigFlags(nlohmann::json::object());
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 500; ++i) {
            // The two sets alternate, and each switches the other's flag off by leaving it out.
            TRQRPDFeatureFlags::setConfigFlags(i % 2 == 0 ? nlohmann::json{{"addCard", true}}
                                                          : nlohmann::json{{"RPDCheckout", true}});
        }
        done = true;
    });
    while (!done) {
        const Flags f = current();
        // Neither set sends biometrics, so it has to stay off throughout. The other flags are not
        // checked here, because the seven reads are separate calls and a change may fall between
        // them.
        EXPECT_FALSE(f[0]);
    }
    writer.join();
    // The last round has i = 499, which is odd, so only RPD checkout is left on.
    EXPECT_EQ(current(), (Flags{false, false, false, false, false, false, true}));
}

}  // namespace
