/*
 * Checks that the simulated system version is compared part by part as numbers, that malformed
 * versions are refused, and that reset() restores the default. The device is one shared object
 * that keeps its version between calls.
 */
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/InternalException.h"
#include "platform/ui/Device.h"
#include "tests/platform/ui/UITestFixture.h"

namespace {

using platform::ui::Device;

using DeviceTest = uitest::UITest;

TEST_F(DeviceTest, TheSystemVersionIsComparedNumberByNumber) {
    Device& device = Device::current();
    EXPECT_EQ(device.systemVersion(), Device::kDefaultSystemVersion);

    struct Case {
        const char* version;
        int major, minor, patch;
        bool atLeast;
    };
    // Missing parts count as 0, so "11" reaches 11.0.0 but "11.0" falls short of 11.0.1. "10.10"
    // is above 10.9 because 10 > 9; compared as text it would be below.
    for (const Case& c :
         {Case{"11.0.1", 11, 0, 1, true}, Case{"11.0", 11, 0, 1, false}, Case{"11", 11, 0, 0, true},
          Case{"10.3.3", 11, 0, 0, false}, Case{"10.10", 10, 9, 0, true}, Case{"9.3", 10, 0, 0, false}}) {
        SCOPED_TRACE(c.version);
        device.setSystemVersion(c.version);
        EXPECT_EQ(device.systemVersion(), c.version);
        EXPECT_EQ(device.isSystemVersionAtLeast(c.major, c.minor, c.patch), c.atLeast);
    }
    for (const char* bad : {"", "ten", "10.", ".1", "10.0.0.1", "10.-1", "10 .1"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(device.setSystemVersion(bad), platform::InternalException);
    }
    // The last version accepted in the loop above was "9.3", and seven refused ones have followed
    // it.
    EXPECT_EQ(device.systemVersion(), "9.3") << "a refused version changes nothing";
    device.reset();
    EXPECT_EQ(device.systemVersion(), Device::kDefaultSystemVersion);
    EXPECT_TRUE(device.isSystemVersionAtLeast(11, 0, 1));
}

}  // namespace
