/*
 * Drives TRVMigrationManager over a store file made with one model version that has to reach
 * another. Each step asks the delegate for mappings, falls back to those in the bundle, builds a
 * destination file beside the store and puts it in the store's place, leaving a backup in the
 * temporary folder; steps follow until the store fits the target model. Other tests cover the ways
 * this stops: no models, no mapping, a failed step and a circle of mappings. The last test runs it
 * through TRVSQLiteStorageAccess.
 */
#include "TRVCore/DataStoreManagement/CoreDataAPI/TRVMigrationManager.h"

#include <gtest/gtest.h>

#include "TRVCore/DataStoreManagement/CoreDataAPI/TRVSQLiteStorageAccess.h"
#include "platform/data/ManagedObjectContext.h"
#include "platform/foundation/Sandbox.h"
#include "tests/TRVCore/DataStoreManagement/StoreFixture.h"

namespace {

using namespace storetest;
using platform::data::ManagedObjectModel;
using platform::data::PersistentStoreCoordinator;
using platform::data::StoreType;

class RecordingDelegate : public TRVStorageMigrationDelegate {
public:
    std::vector<std::shared_ptr<const platform::data::MappingModel>> migrationManagerMappingModelsForSourceModel(
        TRVMigrationManager&, const std::shared_ptr<const ManagedObjectModel>& sourceModel) override {
        asked.push_back(sourceModel ? sourceModel->versionName() : "none");
        // While supplied is empty the manager turns to the bundle's mappings, so a plain delegate
        // records without altering the migration.
        return supplied;
    }
    void migrationManagerMigrationProgress(TRVMigrationManager&, float value) override { progress.push_back(value); }

    std::vector<std::shared_ptr<const platform::data::MappingModel>> supplied;
    std::vector<std::string> asked;
    std::vector<float> progress;
};

class TRVMigrationManagerTest : public StoreTest {
protected:
    // Mappings exist for V1 to V2 and V2 to V3 but not for V1 to V3, so a V1 store can reach V3
    // only by way of V2.
    TRVMigrationManagerTest() {
        installShop({{"V1", shopV1()}, {"V2", shopV2()}, {"V3", shopV3()}}, "V3");
        writeMapping(bundlePath(), "V1-V2", "V1", "V2");
        writeMapping(bundlePath(), "V2-V3", "V2", "V3");
    }

    std::shared_ptr<const ManagedObjectModel> version(const std::string& name) {
        return ManagedObjectModel::loadFromPath(momd() / (name + ".mom"), nullptr);
    }

    // A store at Library/Shop/Shop.CDBStore made with `model`, holding one card.
    void makeStore(const std::shared_ptr<const ManagedObjectModel>& model) {
        std::filesystem::create_directories(shopStoreFile().parent_path());
        // Uses the coordinator directly instead of a storage stack, so the store's version is the
        // one passed in and not the bundle's current one.
        auto coordinator = std::make_shared<PersistentStoreCoordinator>(model);
        ASSERT_TRUE(coordinator->addPersistentStore(StoreType::SQLite, shopStoreFile(), {}, nullptr));
        auto context = platform::data::ManagedObjectContext::makePrivateQueueContext(coordinator);
        context->insertNewObjectForEntityForName("Card")->setValue("walletId", std::string("w"));
        ASSERT_TRUE(context->save());
    }

    // Compares the metadata kept in the file with the named model without opening a context; a
    // store whose metadata cannot be read counts as not fitting.
    bool storeFits(const std::string& name) {
        auto metadata =
            PersistentStoreCoordinator::metadataForPersistentStore(StoreType::SQLite, shopStoreFile(), nullptr);
        return metadata && version(name)->isConfigurationCompatibleWithStoreMetadata(*metadata);
    }

    static std::size_t entriesIn(const std::filesystem::path& folder) {
        return static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
    }
};

TEST_F(TRVMigrationManagerTest, ChainOfThreeVersionsMigratesInTwoSteps) {
    makeStore(version("V1"));
    auto delegate = std::make_shared<RecordingDelegate>();
    TRVMigrationManager manager;
    manager.setDelegate(delegate);
    platform::ErrorPtr error;
    ASSERT_TRUE(manager.progressivelyMigrateURL(shopStoreFile(), StoreType::SQLite, version("V3"), &error))
        << error->localizedDescription();
    EXPECT_TRUE(storeFits("V3"));
    EXPECT_EQ(delegate->asked, (std::vector<std::string>{"V1", "V2"}));
    // Each step reports its own progress up to 1, so two values of exactly 1.0 mark the ends of V1
    // to V2 and V2 to V3.
    EXPECT_EQ(std::count(delegate->progress.begin(), delegate->progress.end(), 1.0f), 2) << "two steps ended";
    EXPECT_EQ(entriesIn(platform::Sandbox::tmp()), 2u) << "one backup per step";
    EXPECT_FALSE(std::filesystem::exists(manager.destinationStoreURLWithSourceStoreURL(shopStoreFile(), "V3")));

    // V3 is the bundle's current version, so this access opens the migrated file with the target
    // model; tier, which V1 lacks, reads as its default of 1.
    auto access = std::make_shared<TRVSQLiteStorageAccess>("Shop");
    access->setEntityName("Card");
    auto cards = access->getAllRecords();
    ASSERT_TRUE(cards);
    ASSERT_EQ(cards->size(), 1u);
    EXPECT_EQ((*cards)[0]->stringValue("walletId"), "w");
    EXPECT_EQ((*cards)[0]->integerValue("tier"), 1);
    EXPECT_FALSE(access->isMigrationNeeded());
}

TEST_F(TRVMigrationManagerTest, CompatibleStoreAnswersAtOnceAndClearsTheError) {
    makeStore(version("V3"));
    TRVMigrationManager manager;
    // The error starts out set, because success with nothing to do must also clear what the caller
    // passed in.
    platform::ErrorPtr error = platform::makeError("earlier", 1, "earlier");
    EXPECT_TRUE(manager.progressivelyMigrateURL(shopStoreFile(), StoreType::SQLite, version("V3"), &error));
    EXPECT_FALSE(error);
    EXPECT_EQ(entriesIn(platform::Sandbox::tmp()), 0u);
}

TEST_F(TRVMigrationManagerTest, DelegateMappingsReplaceTheBundlesOnlyWhenGiven) {
    makeStore(version("V1"));
    auto delegate = std::make_shared<RecordingDelegate>();
    // A mapping that leads elsewhere than the step's destination fails the step.
    delegate->supplied = {std::make_shared<const platform::data::MappingModel>(version("V1"), version("V3"), true)};
    TRVMigrationManager manager;
    manager.setDelegate(delegate);
    platform::ErrorPtr error;
    EXPECT_FALSE(manager.progressivelyMigrateURL(shopStoreFile(), StoreType::SQLite, version("V3"), &error));
    // The refused step left the file at V1, which lets the same manager start over from there in
    // the second half.
    EXPECT_TRUE(storeFits("V1"));

    delegate->supplied.clear();  // an empty answer: the bundle's mappings are used
    EXPECT_TRUE(manager.progressivelyMigrateURL(shopStoreFile(), StoreType::SQLite, version("V3"), &error));
    EXPECT_TRUE(storeFits("V3"));
}

TEST_F(TRVMigrationManagerTest, MissingModelsOrMappingsEndWith8001) {
    const std::vector<std::pair<std::string, std::function<void()>>> cases = {
        {kTRVMigrationNoMappingModelFound, [this] { std::filesystem::remove(bundlePath() / "V1-V2.cdm"); }},
        {kTRVMigrationNoModelsFound, [this] { std::filesystem::remove_all(momd()); }},
    };
    makeStore(version("V1"));
    // Loaded before the loop, since the second case deletes the folder the model is read from.
    const auto v3 = version("V3");
    for (const auto& [text, change] : cases) {
        // The changes add up over the cases: the mapping removed first is still gone when the
        // models go too. The store stays at V1 throughout, as neither case completes a step.
        change();
        TRVMigrationManager manager;
        platform::ErrorPtr error;
        EXPECT_FALSE(manager.progressivelyMigrateURL(shopStoreFile(), StoreType::SQLite, v3, &error)) << text;
        ASSERT_TRUE(error) << text;
        EXPECT_EQ(error->domain(), kTRVMigrationManagerErrorDomain);
        EXPECT_EQ(error->code(), kTRVMigrationManagerErrorCode);
        EXPECT_EQ(error->localizedDescription(), text);
    }
}

TEST_F(TRVMigrationManagerTest, FailedStepLeavesItsStoreInPlace) {
    // V2 here retypes walletId, which no mapping can carry over.
    auto retyped = List{entity("Card", {attribute("walletId", "integer64")})};
    // Overwrites the fixture's V2 while V3 stays current. The mapping from V1 to V2 is left in
    // place, so what stops the migration is the retyped attribute and not a missing mapping.
    installShop({{"V2", retyped}}, "V3");
    makeStore(version("V1"));
    const auto before = platform::readFile(shopStoreFile());
    TRVMigrationManager manager;
    platform::ErrorPtr error;
    EXPECT_FALSE(manager.progressivelyMigrateURL(shopStoreFile(), StoreType::SQLite, version("V3"), &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(platform::readFile(shopStoreFile()), before);
    EXPECT_FALSE(std::filesystem::exists(manager.destinationStoreURLWithSourceStoreURL(shopStoreFile(), "V2")));
    EXPECT_EQ(entriesIn(platform::Sandbox::tmp()), 0u);
}

TEST_F(TRVMigrationManagerTest, MappingsInACircleDoNotLoopForever) {
    // With V2 to V3 gone, the mappings lead from V1 to V2 and back to V1. The manager has to end
    // with an error instead of going round, as V3 cannot be reached.
    std::filesystem::remove(bundlePath() / "V2-V3.cdm");
    writeMapping(bundlePath(), "V2-V1", "V2", "V1");
    makeStore(version("V1"));
    TRVMigrationManager manager;
    platform::ErrorPtr error;
    EXPECT_FALSE(manager.progressivelyMigrateURL(shopStoreFile(), StoreType::SQLite, version("V3"), &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), kTRVMigrationManagerErrorCode);
}

TEST_F(TRVMigrationManagerTest, DestinationNameCarriesTheModelName) {
    TRVMigrationManager manager;
    // The version goes between the stem and the extension, so a step's destination lies in the
    // same folder as the store under a name of its own.
    EXPECT_EQ(manager.destinationStoreURLWithSourceStoreURL("/x/Library/TRQMerchantDB/TRQMerchantDB.CDBStore", "V2"),
              std::filesystem::path("/x/Library/TRQMerchantDB/TRQMerchantDB.V2.CDBStore"));
}

TEST_F(TRVMigrationManagerTest, StorageAccessMigratesTheStoreToItsModel) {
    // With no versions listed this just points the current version at V1; the models written by
    // the fixture's constructor stay.
    installShop({}, "V1");
    {
        auto access = std::make_shared<TRVSQLiteStorageAccess>("Shop");
        access->setEntityName("Card");
        ASSERT_TRUE(access->insertRecord({{"walletId", "open"}}));
    }

    // Moving the current version to V3 is what makes the V1 file just written outdated; the access
    // created next takes V3 as its model.
    writeCurrentVersion(momd(), "V3");
    auto migrating = std::make_shared<TRVSQLiteStorageAccess>("Shop");
    migrating->setEntityName("Card");
    EXPECT_TRUE(migrating->isMigrationNeeded());
    auto delegate = std::make_shared<RecordingDelegate>();
    platform::ErrorPtr error;
    ASSERT_TRUE(migrating->migrateWithDelegate(delegate, &error)) << error->localizedDescription();
    EXPECT_FALSE(delegate->progress.empty());
    auto cards = migrating->getAllRecords();
    ASSERT_TRUE(cards);
    ASSERT_EQ(cards->size(), 1u);
    EXPECT_EQ((*cards)[0]->stringValue("walletId"), "open");
    EXPECT_EQ((*cards)[0]->integerValue("tier"), 1);
}

}  // namespace
