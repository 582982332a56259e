/*
 * Checks the static registry that hands out one storage access object per entity on top of a
 * registered storage. Tests register a SQLite or an in-memory storage, ask for stores by entity
 * name, and verify that these share the registered stack while each keeps its own entity.
 * Registration has to come before the first request, which otherwise raises. The registered
 * storages are process-wide, so the fixture clears them after each test.
 */
#include "TRVCore/DataStoreManagement/TRVStorageManager.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "platform/foundation/InternalException.h"
#include "tests/TRVCore/DataStoreManagement/StoreFixture.h"

namespace {

using namespace storetest;

class TRVStorageManagerTest : public StoreTest {
protected:
    TRVStorageManagerTest() {
        platform::Bundle::setLibraryBundle(platform::Bundle::atPath(testsupport::resourceBundlePath()));
    }
    // Without this a storage tied to one test's sandbox would still be registered when the next
    // test starts.
    ~TRVStorageManagerTest() override {
        TRVStorageManager::setSQLiteStorage(nullptr);
        TRVStorageManager::setInMemoryStorage(nullptr);
    }
};

TEST_F(TRVStorageManagerTest, AskingBeforeRegistrationRaises) {
    // Cleared explicitly so that the outcome does not depend on what ran earlier in the process.
    TRVStorageManager::setSQLiteStorage(nullptr);
    TRVStorageManager::setInMemoryStorage(nullptr);
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[] { TRVStorageManager::SQLiteStoreForEntity("Settings"); }, kTRVSQLiteStorageNotSet},
        {[] { TRVStorageManager::inMemoryStoreForEntity("Settings"); }, kTRVInMemoryStorageNotSet},
    };
    for (const auto& [call, reason] : cases) {
        try {
            call();
            // Reached only when the call returns normally. It records the failure without
            // stopping, so the other case is still tried.
            ADD_FAILURE() << "no exception for " << reason;
        } catch (const platform::InternalException& e) {
            EXPECT_EQ(e.name(), kTRVStorageManagerExceptionName);
            EXPECT_EQ(e.reason(), reason);
        }
    }
}

TEST_F(TRVStorageManagerTest, EachEntityHasItsOwnAccessObjectOverTheOneStack) {
    auto registered = std::make_shared<TRVSQLiteStorageAccess>("TRQMerchantDB", "com.fendrel.TRQMerchant");
    TRVStorageManager::setSQLiteStorage(registered);
    auto cards = TRVStorageManager::SQLiteStoreForEntity("PaymentCard");
    auto settings = TRVStorageManager::SQLiteStoreForEntity("Settings");
    // Compares pointers: asking twice for one entity gives the same object, not an equal copy.
    EXPECT_EQ(cards, TRVStorageManager::SQLiteStoreForEntity("PaymentCard"));
    EXPECT_NE(cards, settings);
    EXPECT_EQ(cards->entityName(), "PaymentCard") << "asking for another entity does not switch this one";
    EXPECT_EQ(settings->entityName(), "Settings");
    // The access objects differ, but the stack below them is the one of the registered storage.
    EXPECT_EQ(cards->coreDataStack(), registered->coreDataStack());
    EXPECT_TRUE(std::dynamic_pointer_cast<TRVSQLiteStorageAccess>(cards));

    ASSERT_TRUE(settings->insertRecord({{"storeKey", "merchantAppInstanceId"}}));
    EXPECT_EQ(registered->coreDataStack()->managedObjectContext(), settings->coreDataStack()->managedObjectContext());

    auto replacement = std::make_shared<TRVSQLiteStorageAccess>("TRQMerchantDB");
    // A new registration must also drop the objects already handed out per entity. If they were
    // kept, the next line would get the earlier "PaymentCard" object with the old stack.
    TRVStorageManager::setSQLiteStorage(replacement);
    EXPECT_EQ(TRVStorageManager::SQLiteStoreForEntity("PaymentCard")->coreDataStack(), replacement->coreDataStack());
}

TEST_F(TRVStorageManagerTest, TwoThreadsWriteTwoEntitiesWithoutCrossing) {
    TRVStorageManager::setSQLiteStorage(
        std::make_shared<TRVSQLiteStorageAccess>("TRQMerchantDB", "com.fendrel.TRQMerchant"));
    constexpr int kEach = 40;
    // Atomic because both threads count into it.
    std::atomic<int> failures{0};
    // Like the SDK's stores: ask the manager for the entity before every call.
    const auto writer = [&](const std::string& entity, const std::string& key, const std::string& data) {
        for (int i = 0; i < kEach; ++i) {
            try {
                const auto id = entity + std::to_string(i);
                // The manager is asked twice in each pass so that the lookups of the two threads
                // interleave. If the entity were one shared setting, a record with walletId could
                // be sent to Settings. The fetch runs only after a successful insert and must find
                // exactly one row.
                if (!TRVStorageManager::SQLiteStoreForEntity(entity)->insertRecord(
                        {{key, id}, {data, nlohmann::json::binary(platform::toBytes(id))}}) ||
                    TRVStorageManager::SQLiteStoreForEntity(entity)->getRecordsWhereAttribute(key, id)->size() != 1) {
                    ++failures;
                }
            } catch (const std::exception&) {
                // Caught inside the thread function, since an exception leaving it would end the
                // process.
                ++failures;  // an insert that landed on the other entity throws
            }
        }
    };
    std::thread cards(writer, "PaymentCard", "walletId", "cards");
    std::thread settings(writer, "Settings", "storeKey", "storeData");
    // Both threads must be finished before the counter and the records are read.
    cards.join();
    settings.join();
    EXPECT_EQ(failures.load(), 0);

    auto cardRecords = TRVStorageManager::SQLiteStoreForEntity("PaymentCard")->getAllRecords();
    ASSERT_TRUE(cardRecords);
    ASSERT_EQ(cardRecords->size(), std::size_t{kEach});
    // Each id was stored as key and as data, for example "PaymentCard7" in both, so a row mixed
    // from two writes would not match itself.
    for (const auto& record : *cardRecords) {
        EXPECT_EQ(platform::toBytes(*record->stringValue("walletId")), record->dataValue("cards"));
    }
    EXPECT_EQ(TRVStorageManager::SQLiteStoreForEntity("Settings")->getAllRecordCounts(), kEach);
}

TEST_F(TRVStorageManagerTest, InMemoryRegistrationServesItsOwnRecords) {
    TRVStorageManager::setInMemoryStorage(std::make_shared<TRVInMemoryStorageAccess>("TRQMerchantDB"));
    auto settings = TRVStorageManager::inMemoryStoreForEntity("Settings");
    ASSERT_TRUE(settings->insertRecord({{"storeKey", "k"}}));
    // A second lookup sees the record inserted through the first, so both work on the same
    // in-memory data.
    EXPECT_EQ(TRVStorageManager::inMemoryStoreForEntity("Settings")->getAllRecordCounts(), 1);
    // The insert must leave no store folder on disk.
    EXPECT_FALSE(std::filesystem::exists(sandboxRoot() / "Library/TRQMerchantDB"));
}

}  // namespace
