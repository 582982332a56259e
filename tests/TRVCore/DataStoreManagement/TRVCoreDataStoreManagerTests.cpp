/*
 * Stores JSON values by key and reads them back through separate TRVCoreDataStoreManager
 * instances, which shows that the data lives in the sandbox's defaults and not in the object.
 */
#include "TRVCore/DataStoreManagement/TRVCoreDataStoreManager.h"

#include <gtest/gtest.h>

#include "tests/support/SandboxFixture.h"

namespace {

class TRVCoreDataStoreManagerTest : public testsupport::SandboxTest {};

TEST_F(TRVCoreDataStoreManagerTest, ValueStoredIsReadByAFreshInstanceAndDeleted) {
    TRVCoreDataStoreManager().storeValue("visa", "cardBrand");
    EXPECT_EQ(TRVCoreDataStoreManager().getValueFromStore("cardBrand"), nlohmann::json("visa"));
    EXPECT_FALSE(TRVCoreDataStoreManager().getValueFromStore("neverStored"));

    TRVCoreDataStoreManager().deleteValueFromStore("cardBrand");
    EXPECT_FALSE(TRVCoreDataStoreManager().getValueFromStore("cardBrand"));
}

TEST_F(TRVCoreDataStoreManagerTest, ValuesReachTheDefaultsFile) {
    TRVCoreDataStoreManager manager;
    manager.storeValue({{"nested", 1}}, "record");
    // Reading through a second UserDefaults on the same file requires storeValue to have written
    // the value out by the time it returns.
    platform::UserDefaults reread(manager.userDefault().file());
    EXPECT_EQ(reread.object("record"), (nlohmann::json{{"nested", 1}}));
}

}  // namespace
