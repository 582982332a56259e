/*
 * Runs TRVCoreDataWrapper stacks, mostly against real SQLite files, in a sandbox that is new for
 * each test. A test writes model versions into the library bundle, asks a stack for its context,
 * which is the call that opens, seeds, migrates or replaces the store, and then inspects rows,
 * journal mode, errors and files. Stacks made one after another for the same model share the file
 * under Library, so a later stack sees what an earlier one saved.
 */
#include "TRVCore/DataStoreManagement/CoreDataAPI/TRVCoreDataWrapper.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/data/ObjectStoreError.h"
#include "platform/foundation/JSON.h"
#include "tests/TRVCore/DataStoreManagement/StoreFixture.h"

namespace {

using namespace storetest;
using platform::data::FetchRequest;
using platform::data::ManagedObjectContext;
using platform::data::ObjectStoreErrorCode;

std::int64_t code(ObjectStoreErrorCode value) { return static_cast<std::int64_t>(value); }

// A failed count becomes 999 instead of 0, so that it cannot pass for the empty store that several
// tests expect.
std::uint64_t count(ManagedObjectContext& context, const std::string& entity) {
    return context.countForFetchRequest(FetchRequest{entity, std::nullopt, {}}).value_or(999);
}

// The assertion returns from this helper and not from the test, so after a failed save the caller
// is marked as failed but still runs on.
void insertCard(ManagedObjectContext& context, const std::string& wallet) {
    context.insertNewObjectForEntityForName("Card")->setValue("walletId", wallet);
    ASSERT_TRUE(context.save());
}

class TRVCoreDataWrapperTest : public StoreTest {};

TEST_F(TRVCoreDataWrapperTest, MerchantStoreIsMadeUnderLibraryWithTheWriteAheadLog) {
    platform::Bundle::setLibraryBundle(platform::Bundle::atPath(testsupport::resourceBundlePath()));
    auto stack = TRVCoreDataWrapper::initSQLiteStoreWithModelName("TRQMerchantDB", "com.fendrel.TRQMerchant");
    platform::ErrorPtr error;
    auto context = stack->managedObjectContext(&error);
    ASSERT_TRUE(context) << error->localizedDescription();
    EXPECT_FALSE(error);
    EXPECT_EQ(stack->getStoreURL(), sandboxRoot() / "Library/TRQMerchantDB/TRQMerchantDB.CDBStore");
    EXPECT_TRUE(std::filesystem::is_regular_file(stack->getStoreURL()));
    EXPECT_EQ(stack->persistentStoreCoordinator()->journalMode(), "wal");
    EXPECT_EQ(count(*context, "WalletPreference"), 0u);
    EXPECT_EQ(context, stack->managedObjectContext()) << "one context per stack";
}

TEST_F(TRVCoreDataWrapperTest, SeedStoreIsCopiedOnFirstUse) {
    installShop({{"Shop", shopV1()}}, "Shop");
    {
        // Make the seed with a stack of its own in a scratch sandbox folder.
        auto seedStack = TRVCoreDataWrapper::initSQLiteStoreWithModelName("Shop");
        auto seedContext = seedStack->managedObjectContext();
        ASSERT_TRUE(seedContext);
        insertCard(*seedContext, "seeded");
        // Only the main file is copied below, without its log, so the store is closed first to
        // have the saved row in that file.
        seedStack->closeStore();
        std::filesystem::copy_file(seedStack->getStoreURL(), bundlePath() / "Shop.CDBStore");
        // Removes the store the seed was made in; otherwise the next stack would open that file
        // and the row would prove nothing about the copy.
        ASSERT_TRUE(seedStack->reset(nullptr));
    }
    auto stack = TRVCoreDataWrapper::initSQLiteStoreWithModelName("Shop");
    auto context = stack->managedObjectContext();
    ASSERT_TRUE(context);
    auto cards = context->executeFetchRequest({"Card", std::nullopt, {}});
    ASSERT_TRUE(cards);
    ASSERT_EQ(cards->size(), 1u);
    EXPECT_EQ((*cards)[0]->stringValue("walletId"), "seeded");
    EXPECT_EQ(stack->persistentStoreCoordinator()->journalMode(), "wal");
}

TEST_F(TRVCoreDataWrapperTest, StoreOfAnOlderVersionMigratesWithoutTheLogThenUsesItAgain) {
    installShop({{"Shop", shopV1()}}, "Shop");
    {
        auto stack = TRVCoreDataWrapper::initSQLiteStoreWithModelName("Shop");
        auto context = stack->managedObjectContext();
        ASSERT_TRUE(context);
        insertCard(*context, "kept");
    }
    // Adds the second version beside the first and makes it current, which leaves the store on
    // disk one version behind while its own model is still in the folder.
    installShop({{"Shop 2", shopV2()}}, "Shop 2");
    {
        auto stack = TRVCoreDataWrapper::initSQLiteStoreWithModelName("Shop");
        EXPECT_TRUE(stack->isMigrationNeeded());
        auto context = stack->managedObjectContext();
        ASSERT_TRUE(context);
        // The stack that migrates opens with SQLite's rollback journal; the next stack, which
        // finds nothing to migrate, goes back to the write-ahead log.
        EXPECT_EQ(stack->persistentStoreCoordinator()->journalMode(), "delete");
        auto cards = context->executeFetchRequest({"Card", std::nullopt, {}});
        ASSERT_TRUE(cards);
        ASSERT_EQ(cards->size(), 1u);
        EXPECT_EQ((*cards)[0]->stringValue("walletId"), "kept");
        EXPECT_EQ((*cards)[0]->integerValue("tier"), 1);
        EXPECT_FALSE(stack->storeError());
    }
    auto stack = TRVCoreDataWrapper::initSQLiteStoreWithModelName("Shop");
    EXPECT_FALSE(stack->isMigrationNeeded());
    ASSERT_TRUE(stack->managedObjectContext());
    EXPECT_EQ(stack->persistentStoreCoordinator()->journalMode(), "wal");
}

TEST_F(TRVCoreDataWrapperTest, ModelIsLookedUpInTheMainBundleThenTheIdentifiedOne) {
    // Only in a nested bundle named by its identifier.
    const auto nested = bundlePath() / "Models.bundle";
    ASSERT_TRUE(platform::writeFileAtomically(nested / "Info.json", R"({"CFBundleIdentifier": "com.test.models"})"));
    writeModelVersion(nested, "Nested", {entity("Thing", {})});
    // Without an identifier the nested bundle is not searched, so the same model name gives no
    // model.
    EXPECT_FALSE(TRVCoreDataWrapper::initSQLiteStoreWithModelName("Nested")->managedObjectModel());
    auto found = TRVCoreDataWrapper::initSQLiteStoreWithModelName("Nested", "com.test.models")->managedObjectModel();
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->entity("Thing"));

    // A compiled folder wins over a single model of the same name.
    writeModelVersion(bundlePath(), "Both", {entity("FromMom", {})});
    // Both models carry the same name but different entities, so the loaded model itself tells
    // which of the two was picked.
    writeModelVersion(momd("Both"), "Both", {entity("FromMomd", {})});
    auto both = TRVCoreDataWrapper::initSQLiteStoreWithModelName("Both")->managedObjectModel();
    ASSERT_TRUE(both);
    EXPECT_TRUE(both->entity("FromMomd"));
}

TEST_F(TRVCoreDataWrapperTest, MissingModelIsAnErrorOnEveryCallNeverACrash) {
    auto stack = TRVCoreDataWrapper::initSQLiteStoreWithModelName("Absent");
    // The second round shows that the failure is not swallowed after the first call: each caller
    // gets the error, while the log hook checked below hears of it once.
    for (int call = 0; call < 2; ++call) {
        platform::ErrorPtr error;
        EXPECT_FALSE(stack->managedObjectContext(&error));
        ASSERT_TRUE(error) << call;
        EXPECT_EQ(error->code(), code(ObjectStoreErrorCode::ModelNotFound));
    }
    EXPECT_FALSE(stack->isMigrationNeeded());
    EXPECT_EQ(logged().size(), 1u) << "logged once, not on every call";
    EXPECT_FALSE(std::filesystem::exists(sandboxRoot() / "Library/Absent/Absent.CDBStore"));
}

TEST_F(TRVCoreDataWrapperTest, DamagedStoreIsMovedAsideAndAFreshOneStarted) {
    installShop({{"Shop", shopV1()}}, "Shop");
    // 8192 bytes of x are no SQLite database, so opening has to fail; the file named in the error
    // must later hold these same bytes.
    ASSERT_TRUE(platform::writeFileAtomically(shopStoreFile(), std::string(8192, 'x')));
    ASSERT_TRUE(platform::writeFileAtomically(shopStoreFile().string() + "-wal", "stale log"));

    auto stack = TRVCoreDataWrapper::initSQLiteStoreWithModelName("Shop");
    platform::ErrorPtr error;
    auto context = stack->managedObjectContext(&error);
    ASSERT_TRUE(context);
    ASSERT_TRUE(error) << "the caller that opened the store hears of it";
    EXPECT_EQ(error->code(), code(ObjectStoreErrorCode::StoreOpenFailed));
    EXPECT_EQ(stack->storeError(), error);
    ASSERT_EQ(logged().size(), 1u);
    EXPECT_EQ(logged()[0], *error);

    const auto aside = platform::json::string(error->userInfo(), kTRVMovedAsideStorePathKey);
    ASSERT_TRUE(aside);
    EXPECT_EQ(platform::readFile(*aside), platform::toBytes(std::string(8192, 'x')));
    EXPECT_NE(platform::readFile(shopStoreFile().string() + "-wal"), platform::toBytes("stale log"))
        << "the damaged store's log does not stay beside the fresh store";

    insertCard(*context, "fresh");
    EXPECT_EQ(count(*context, "Card"), 1u);
    platform::ErrorPtr later;
    EXPECT_TRUE(stack->managedObjectContext(&later));
    EXPECT_FALSE(later) << "only the opening call gets the error";
}

TEST_F(TRVCoreDataWrapperTest, StoreWhoseMigrationFailsIsMovedAsideToo) {
    // Here walletId starts as an integer while shopV1 has it as a string; the changed type is what
    // makes the second installShop impossible to migrate to.
    auto v1 = List{entity("Card", {attribute("walletId", "integer64")})};
    installShop({{"Shop", v1}}, "Shop");
    {
        auto stack = TRVCoreDataWrapper::initSQLiteStoreWithModelName("Shop");
        auto context = stack->managedObjectContext();
        ASSERT_TRUE(context);
        context->insertNewObjectForEntityForName("Card")->setValue("walletId", std::int64_t{5});
        ASSERT_TRUE(context->save());
    }
    installShop({{"Shop 2", shopV1()}}, "Shop 2");  // walletId becomes a string: not inferable
    auto stack = TRVCoreDataWrapper::initSQLiteStoreWithModelName("Shop");
    platform::ErrorPtr error;
    auto context = stack->managedObjectContext(&error);
    ASSERT_TRUE(context);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), code(ObjectStoreErrorCode::MigrationFailed));
    const auto aside = platform::json::string(error->userInfo(), kTRVMovedAsideStorePathKey);
    ASSERT_TRUE(aside);
    EXPECT_TRUE(std::filesystem::exists(*aside));
    EXPECT_EQ(count(*context, "Card"), 0u);
    // Saving a string shows that the fresh store was built from the new model, in which walletId
    // is no longer an integer.
    insertCard(*context, "now a string");
}

TEST_F(TRVCoreDataWrapperTest, InMemoryStackWritesNothingToDisk) {
    installShop({{"Shop", shopV1()}}, "Shop");
    auto stack = TRVCoreDataWrapper::initInMemoryStoreWithModelName("Shop");
    EXPECT_EQ(stack->store(), kTRVCoreDataStoreInMemory);
    auto context = stack->managedObjectContext();
    ASSERT_TRUE(context);
    insertCard(*context, "w");
    EXPECT_EQ(count(*context, "Card"), 1u);
    // Starts with a foreign error to show that asking an in-memory stack for metadata returns
    // nothing and leaves the caller's error as it was, unlike a missing SQLite store, which sets
    // one.
    platform::ErrorPtr error = platform::makeError("untouched", 1, "");
    EXPECT_FALSE(stack->sourceMetadata(&error));
    EXPECT_EQ(error->domain(), "untouched");
    EXPECT_FALSE(std::filesystem::exists(sandboxRoot() / "Library/Shop"));
}

TEST_F(TRVCoreDataWrapperTest, ResetRemovesTheFolderAndTheNextUseStartsEmpty) {
    installShop({{"Shop", shopV1()}}, "Shop");
    auto stack = TRVCoreDataWrapper::initSQLiteStoreWithModelName("Shop");
    auto context = stack->managedObjectContext();
    ASSERT_TRUE(context);
    insertCard(*context, "w");
    ASSERT_TRUE(std::filesystem::exists(stack->getStoreURL().string() + "-wal"));

    ASSERT_TRUE(stack->reset(nullptr));
    EXPECT_FALSE(std::filesystem::exists(sandboxRoot() / "Library/Shop"));
    auto fresh = stack->managedObjectContext();
    ASSERT_TRUE(fresh);
    // The old context is still held here, so its address cannot be reused and differing pointers
    // do mean a new context.
    EXPECT_NE(fresh, context);
    EXPECT_EQ(count(*fresh, "Card"), 0u);
}

TEST_F(TRVCoreDataWrapperTest, TheStoresFolderAndFilesAreTheOwnersOnly) {
    auto modeOf = [](const std::filesystem::path& path) {
        struct stat status {};
        // A failed stat gives 01000, which lies outside the 0777 mask, so a missing file can match
        // none of the expected modes.
        return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 0777 : 01000;
    };
    installShop({{"Shop", shopV1()}}, "Shop");
    // A folder left readable by others is narrowed too.
    std::filesystem::create_directories(sandboxRoot() / "Library/Shop");
    ::chmod((sandboxRoot() / "Library/Shop").c_str(), 0755);
    auto stack = TRVCoreDataWrapper::initSQLiteStoreWithModelName("Shop");
    auto context = stack->managedObjectContext();
    ASSERT_TRUE(context);
    insertCard(*context, "w");
    // 0700 although the folder was set to 0755 above: opening the store narrows the folder's mode
    // even when the folder was there before.
    EXPECT_EQ(modeOf(stack->dbFolderPath()), 0700u);
    // The save above makes SQLite create the log and shared-memory files, which must be as closed
    // to other users as the store.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        EXPECT_EQ(modeOf(stack->getStoreURL().string() + suffix), 0600u) << suffix;
    }
}

// No context is requested, so the store file does not exist yet; a store that is not there needs
// no migration.
TEST_F(TRVCoreDataWrapperTest, MetadataOfAMissingStoreIsNoneWithAnError) {
    installShop({{"Shop", shopV1()}}, "Shop");
    auto stack = TRVCoreDataWrapper::initSQLiteStoreWithModelName("Shop");
    platform::ErrorPtr error;
    EXPECT_FALSE(stack->sourceMetadata(&error));
    EXPECT_TRUE(error);
    EXPECT_FALSE(stack->isMigrationNeeded());
}

TEST_F(TRVCoreDataWrapperTest, DefaultStackIsNamedAfterTheDisplayName) {
    EXPECT_EQ(TRVCoreDataWrapper().modelName(), kTRVCoreDataDefaultModelName);
    testsupport::TempDirectory named;
    ASSERT_TRUE(platform::writeFileAtomically(named.path() / "Info.json", R"({"CFBundleDisplayName": "My/Shop"})"));
    platform::Bundle::setLibraryBundle(platform::Bundle::atPath(named.path()));
    TRVCoreDataWrapper stack;
    // The slash becomes an underscore, since the model name also names the store's folder and file
    // and must stay one path component.
    EXPECT_EQ(stack.modelName(), "My_Shop");
    EXPECT_EQ(stack.store(), kTRVCoreDataStoreSQLite);
}

}  // namespace
