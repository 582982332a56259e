/*
 * Exercises the copying of a store from one model version to another file, and the lookup of
 * mapping files in a bundle. The fixture saves two cards under the first model, and its tests then
 * run a MigrationManager from that file to a second path, checking both ends afterwards. A
 * migration needs three things to agree: the model the store was saved with, the manager's pair of
 * models and the mapping's pair. The last test needs no store, only model and mapping files on
 * disk.
 */
#include "platform/data/MigrationManager.h"

#include <gtest/gtest.h>

#include "platform/data/ManagedObjectContext.h"
#include "platform/data/ObjectStoreError.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/JSON.h"
#include "tests/platform/data/ModelFiles.h"
#include "tests/support/TempDirectory.h"

namespace {

using namespace platform::data;
using namespace datatest;

// Gives each test a V1 store holding the cards w1 and w2. The coordinator stays open as a member,
// so migrations read a store that is still in use. Being declared last, it is also destroyed
// first, before the models and the temporary directory.
class MigrationManagerTest : public ::testing::Test {
protected:
    // Setup failures are recorded with EXPECT because the ASSERT macros return from the enclosing
    // function, which does not compile in a constructor. The body can use v1_ and dir_ since
    // member initialisers have already run.
    MigrationManagerTest() {
        StoreOptions options;
        options.journalMode = JournalMode::WAL;  // rows still in the log must be carried over too
        coordinator_ = std::make_shared<PersistentStoreCoordinator>(v1_);
        EXPECT_TRUE(coordinator_->addPersistentStore(StoreType::SQLite, source(), options, nullptr));
        auto context = ManagedObjectContext::makePrivateQueueContext(coordinator_);
        for (const char* wallet : {"w1", "w2"}) {
            auto card = context->insertNewObjectForEntityForName("Card");
            card->setValue("walletId", std::string(wallet));
            card->setValue("legacy", std::string("old"));
        }
        EXPECT_TRUE(context->save());
    }

    std::filesystem::path source() const { return dir_.path() / "Shop.CDBStore"; }
    std::filesystem::path destination() const { return dir_.path() / "Shop.V2.CDBStore"; }

    testsupport::TempDirectory dir_;
    std::shared_ptr<const ManagedObjectModel> v1_ =
        model({entity("Card", {attribute("walletId", "string"), attribute("legacy", "string")})}, "V1");
    // Against V1 this drops legacy, adds a required tier with the default 1, and adds a whole
    // entity. One migration therefore covers removal, addition with a default and a new table.
    std::shared_ptr<const ManagedObjectModel> v2_ =
        model({entity("Card", {attribute("walletId", "string"), attribute("tier", "integer16", false, 1)}),
               entity("Note", {attribute("text", "string")})},
              "V2");
    std::shared_ptr<PersistentStoreCoordinator> coordinator_;
};

TEST_F(MigrationManagerTest, MigratesIntoANewFileAndLeavesTheSourceAlone) {
    MigrationManager manager(v1_, v2_);
    std::vector<float> progress;
    manager.setProgressHandler([&progress](float value) { progress.push_back(value); });
    MappingModel mapping(v1_, v2_, true);
    platform::ErrorPtr error;
    ASSERT_TRUE(
        manager.migrateStoreFromURL(source(), StoreType::SQLite, destination(), StoreType::SQLite, mapping, &error))
        << error->localizedDescription();
    // Calling back() on an empty vector is undefined, so the test must stop here if no progress
    // was reported.
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 1.0f);
    // Sorted allows equal neighbours, so a repeated value passes but a step backwards does not.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));

    auto sourceMetadata = PersistentStoreCoordinator::metadataForPersistentStore(StoreType::SQLite, source(), nullptr);
    ASSERT_TRUE(sourceMetadata);
    // The source must still answer to V1 after the migration, which shows that the work was done
    // on the destination alone.
    EXPECT_TRUE(v1_->isConfigurationCompatibleWithStoreMetadata(*sourceMetadata));

    auto migrated = std::make_shared<PersistentStoreCoordinator>(v2_);
    ASSERT_TRUE(migrated->addPersistentStore(StoreType::SQLite, destination(), {}, &error));
    // The source was written with a write-ahead log, yet the new file, opened with default
    // options, uses a rollback journal.
    EXPECT_EQ(migrated->journalMode(), "delete");
    // The identifier is carried over, so the migrated file counts as the same store and not as a
    // new one.
    EXPECT_EQ(platform::json::string(*migrated->metadata(), kStoreUUIDKey),
              platform::json::string(*sourceMetadata, kStoreUUIDKey));
    auto context = ManagedObjectContext::makePrivateQueueContext(migrated);
    // Sorting by walletId ascending puts w2 at index 1, whatever order the rows were copied in.
    auto cards = context->executeFetchRequest({"Card", std::nullopt, {{"walletId", true}}});
    ASSERT_TRUE(cards);
    ASSERT_EQ(cards->size(), 2u);
    EXPECT_EQ((*cards)[1]->stringValue("walletId"), "w2");
    // No V1 row had a tier, so the 1 can only come from the default in V2.
    EXPECT_EQ((*cards)[1]->integerValue("tier"), 1);
}

TEST_F(MigrationManagerTest, FailedMigrationLeavesNoDestinationFile) {
    // walletId keeps its name but turns from string into integer64, a change the migration cannot
    // carry out.
    const auto retyped = model({entity("Card", {attribute("walletId", "integer64")})}, "V2");
    // A file already sits at the destination, so the final check covers leftovers from before the
    // attempt as well as partial output.
    ASSERT_TRUE(platform::writeFileAtomically(destination(), "stale"));
    MigrationManager manager(v1_, retyped);
    platform::ErrorPtr error;
    EXPECT_FALSE(manager.migrateStoreFromURL(source(), StoreType::SQLite, destination(), StoreType::SQLite,
                                             MappingModel(v1_, retyped, true), &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), static_cast<std::int64_t>(ObjectStoreErrorCode::MigrationFailed));
    EXPECT_FALSE(std::filesystem::exists(destination()));
}

TEST_F(MigrationManagerTest, RefusesAStoreOrMappingOfAnotherModel) {
    MigrationManager manager(v2_, v2_);  // the store is at V1, not V2
    platform::ErrorPtr error;
    EXPECT_FALSE(manager.migrateStoreFromURL(source(), StoreType::SQLite, destination(), StoreType::SQLite,
                                             MappingModel(v2_, v2_, true), &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), static_cast<std::int64_t>(ObjectStoreErrorCode::StoreIncompatible));

    // This manager does fit the store, but the mapping runs from V2 to V1, the opposite direction.
    // The error variable still holds the earlier failure, so only the return value is checked.
    MigrationManager other(v1_, v2_);
    EXPECT_FALSE(other.migrateStoreFromURL(source(), StoreType::SQLite, destination(), StoreType::SQLite,
                                           MappingModel(v2_, v1_, true), &error));
    EXPECT_FALSE(std::filesystem::exists(destination()));
}

TEST(MappingModelTest, ExplicitMappingIsFoundByTheModelsItNames) {
    testsupport::TempDirectory dir;
    const auto momd = dir.path() / "Shop.momd";
    writeModelVersion(momd, "V1", {entity("Card", {attribute("a", "string")})});
    writeModelVersion(momd, "V2", {entity("Card", {attribute("a", "string"), attribute("b", "string")})});
    writeModelVersion(momd, "V3", {entity("Card", {attribute("b", "string")})});
    // This is the only mapping in the bundle, so just one ordered pair of models can be found.
    writeMapping(dir.path(), "V1toV2", "V1", "V2");
    auto bundle = platform::Bundle::atPath(dir.path());
    ASSERT_TRUE(bundle);
    auto v1 = ManagedObjectModel::loadFromPath(momd / "V1.mom", nullptr);
    auto v2 = ManagedObjectModel::loadFromPath(momd / "V2.mom", nullptr);
    auto v3 = ManagedObjectModel::loadFromPath(momd / "V3.mom", nullptr);
    auto found = MappingModel::findInBundle(*bundle, v1, v2);
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->isExplicit());
    EXPECT_FALSE(MappingModel::findInBundle(*bundle, v2, v3));
    // V1 to V3 has no mapping of its own, and the V1 to V2 file must not be returned as a partial
    // match.
    EXPECT_FALSE(MappingModel::findInBundle(*bundle, v1, v3));
    EXPECT_FALSE(MappingModel::findInBundle(*bundle, v2, v1)) << "a mapping leads one way";
}

}  // namespace
