/*
 * Runs the object store end to end against a real SQLite file: values, fetches, saves, rollback,
 * threads, journal modes, file permissions and migration on opening. Tests open a coordinator on
 * one file in a temporary directory, work through a context, and often drop or remove the store
 * and reopen it to see what reached the disk. Two kinds of failure are kept apart: misuse of names
 * and types throws an InternalException, while trouble with data or files returns an empty result
 * and sets an error. A store has to be saved before fetches see its new rows.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include "platform/data/ManagedObjectContext.h"
#include "platform/data/ObjectStoreError.h"
#include "platform/data/PersistentStoreCoordinator.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/InternalException.h"
#include "tests/platform/data/ModelFiles.h"
#include "tests/support/TempDirectory.h"

namespace {

using namespace platform::data;
using namespace datatest;
using platform::Bytes;
using platform::Date;
using platform::InternalException;

// Card has one attribute for each type the tests store, all optional, with a default only on
// preferred. Ticket has a single required attribute without a default, which gives tests an easy
// way to make a save fail.
List shopEntities() {
    return {entity("Card", {attribute("walletId", "string"), attribute("number", "integer16"),
                            attribute("balance", "double"), attribute("preferred", "boolean", true, false),
                            attribute("added", "date"), attribute("blob", "binary")}),
            entity("Ticket", {attribute("code", "string", false)})};
}

// Error codes are reported as plain 64-bit integers, so the scoped enum needs a cast before it can
// be compared.
std::int64_t code(ObjectStoreErrorCode value) { return static_cast<std::int64_t>(value); }

// Each test gets its own fixture and so its own directory, while repeated calls to open() within a
// test reach the same file.
class ObjectStoreTest : public ::testing::Test {
protected:
    std::filesystem::path storeFile() const { return dir_.path() / "Shop.sqlite"; }

    // A context over a freshly opened coordinator for the store file.
    std::shared_ptr<ManagedObjectContext> open(std::shared_ptr<const ManagedObjectModel> withModel = nullptr,
                                               StoreOptions options = {}, platform::ErrorPtr* error = nullptr) {
        // Without an explicit model the fixture's own is used; migration tests pass another one to
        // open the same file at a different version.
        auto coordinator = std::make_shared<PersistentStoreCoordinator>(withModel ? withModel : model_);
        if (!coordinator->addPersistentStore(StoreType::SQLite, storeFile(), options, error)) {
            return nullptr;
        }
        // The coordinator is a local here, so tests that need it afterwards go through the
        // context's persistentStoreCoordinator().
        return ManagedObjectContext::makePrivateQueueContext(coordinator);
    }

    // Because this returns a value, it cannot use ASSERT. A failed fetch is recorded and becomes
    // an empty list, so callers check the size before they index into it.
    std::vector<std::shared_ptr<ManagedObject>> fetch(ManagedObjectContext& context, FetchRequest request) {
        platform::ErrorPtr error;
        auto objects = context.executeFetchRequest(request, &error);
        EXPECT_TRUE(objects) << (error ? error->localizedDescription() : "");
        return objects.value_or(std::vector<std::shared_ptr<ManagedObject>>{});
    }

    // The card is only pending after this call; the caller decides when to save or roll back.
    void insertCard(ManagedObjectContext& context, const std::string& wallet, std::int64_t number) {
        auto card = context.insertNewObjectForEntityForName("Card");
        card->setValue("walletId", wallet);
        card->setValue("number", number);
    }

    testsupport::TempDirectory dir_;
    std::shared_ptr<const ManagedObjectModel> model_ = model(shopEntities(), "Shop");
};

TEST_F(ObjectStoreTest, EveryTypeSurvivesClosingAndReopeningTheStore) {
    // Zero bytes at both ends reveal any handling as a C string, and 0x27 is the single quote that
    // ends an SQL text literal.
    const Bytes blob = {0x00, 0xFF, 0x27, 0x00};
    {
        // The context lives in this inner block, so the values checked after it come from a new
        // coordinator and not from objects still in memory.
        auto context = open();
        ASSERT_TRUE(context);
        auto card = context->insertNewObjectForEntityForName("Card");
        EXPECT_EQ(card->booleanValue("preferred"), false) << "new objects start with the default";
        card->setValue("walletId", std::string("w-1"));
        // The smallest integer16 value, to show that the lower bound itself is accepted.
        card->setValue("number", std::int64_t{-32768});
        card->setValue("balance", 12.5);
        card->setValue("preferred", true);
        // A quarter of a second has an exact binary form, so the date can be compared for equality
        // after the round trip.
        card->setValue("added", Date::fromTimeIntervalSince1970(1700000000.25));
        card->setValue("blob", blob);
        // The second card sets only an empty blob. Its untouched walletId must come back as no
        // value, while the blob must come back as a value of length zero.
        auto empty = context->insertNewObjectForEntityForName("Card");
        empty->setValue("blob", Bytes{});
        ASSERT_TRUE(context->save());
        // Saving gives the object its key and ends its inserted state, without the object having
        // to be fetched again.
        EXPECT_TRUE(card->primaryKey());
        EXPECT_FALSE(card->isInserted());
    }
    auto context = open();
    ASSERT_TRUE(context);
    auto cards = fetch(*context, {"Card", std::nullopt, {}});
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0]->stringValue("walletId"), "w-1");
    EXPECT_EQ(cards[0]->integerValue("number"), -32768);
    EXPECT_EQ(cards[0]->doubleValue("balance"), 12.5);
    EXPECT_EQ(cards[0]->booleanValue("preferred"), true);
    EXPECT_EQ(cards[0]->dateValue("added"), Date::fromTimeIntervalSince1970(1700000000.25));
    EXPECT_EQ(cards[0]->dataValue("blob"), blob);
    EXPECT_EQ(cards[1]->stringValue("walletId"), std::nullopt);
    EXPECT_EQ(cards[1]->dataValue("blob"), Bytes{}) << "empty data is not the same as none";
}

TEST_F(ObjectStoreTest, FetchesFilterSortAndCount) {
    auto context = open();
    ASSERT_TRUE(context);
    // The save order b2, a2, a1 differs from each sorted order expected below, so a sort that did
    // nothing would be noticed.
    insertCard(*context, "b", 2);
    insertCard(*context, "a", 2);
    insertCard(*context, "a", 1);
    context->insertNewObjectForEntityForName("Card");  // no wallet
    ASSERT_TRUE(context->save());

    // Turns each card into wallet plus number, such as "a2". An absent wallet becomes "-" and an
    // absent number 0, so the bare card reads "-0".
    const auto wallets = [](const std::vector<std::shared_ptr<ManagedObject>>& objects) {
        std::vector<std::string> result;
        for (const auto& object : objects) {
            result.push_back(object->stringValue("walletId").value_or("-") +
                             std::to_string(object->integerValue("number").value_or(0)));
        }
        return result;
    };
    EXPECT_EQ(wallets(fetch(*context, {"Card", Predicate::equals("walletId", std::string("a")), {}})),
              (std::vector<std::string>{"a2", "a1"}))
        << "no sort keeps the order of saving";
    // Number descending comes first, so b2 and a2 tie on 2 and the wallet decides between them.
    // The card without a number sorts last.
    EXPECT_EQ(wallets(fetch(*context, {"Card", std::nullopt, {{"number", false}, {"walletId", true}}})),
              (std::vector<std::string>{"a2", "b2", "a1", "-0"}));
    // All keys of the JSON object must match together: a2 has the right wallet but is dropped for
    // its number.
    EXPECT_EQ(wallets(fetch(*context, {"Card", Predicate::matchingJSON({{"walletId", "a"}, {"number", 1}}), {}})),
              (std::vector<std::string>{"a1"}));
    // An empty value matches the rows where the attribute has no value; it does not mean that the
    // condition is left out.
    EXPECT_EQ(wallets(fetch(*context, {"Card", Predicate::equals("walletId", {}), {}})),
              (std::vector<std::string>{"-0"}));
    EXPECT_TRUE(fetch(*context, {"Card", Predicate::equals("walletId", std::string("zzz")), {}}).empty());
    // Only b2 and a2 carry the number 2.
    EXPECT_EQ(context->countForFetchRequest({"Card", Predicate::equals("number", std::int64_t{2}), {}}), 2u);
    EXPECT_EQ(context->countForFetchRequest({"Ticket", std::nullopt, {}}), 0u);
}

TEST_F(ObjectStoreTest, ValuesThatLookLikeSQLAreStoredAndMatchedVerbatim) {
    auto context = open();
    ASSERT_TRUE(context);
    // The last value passes its length of 8 explicitly, since the constructor from a plain literal
    // would stop at the zero and store only "nul". A "%" treated as a pattern would match all five
    // rows, so finding exactly one shows a comparison by equality.
    const std::vector<std::string> values = {"x'); DROP TABLE \"Card\"; --", "' OR '1'='1", "\"walletId\"", "%",
                                             std::string("nul\0byte", 8)};
    for (const auto& value : values) {
        context->insertNewObjectForEntityForName("Card")->setValue("walletId", value);
    }
    ASSERT_TRUE(context->save());
    for (const auto& value : values) {
        auto found = fetch(*context, {"Card", Predicate::equals("walletId", value), {}});
        ASSERT_EQ(found.size(), 1u) << value;
        EXPECT_EQ(found[0]->stringValue("walletId"), value);
    }
    // Five rows in total show that none of the strings ran as a statement that dropped the table
    // or changed its contents.
    EXPECT_EQ(context->countForFetchRequest({"Card", std::nullopt, {}}), values.size());
}

TEST_F(ObjectStoreTest, MisuseThrowsNamedExceptionsBeforeTouchingTheStore) {
    auto context = open();
    ASSERT_TRUE(context);
    auto card = context->insertNewObjectForEntityForName("Card");
    // Returns "none" when nothing is thrown, so an absent exception shows up as a readable
    // mismatch. Exceptions of other types are not caught and fail the test by themselves.
    const auto exceptionName = [](const std::function<void()>& call) -> std::string {
        try {
            call();
        } catch (const InternalException& e) {
            return e.name();
        }
        return "none";
    };
    EXPECT_EQ(exceptionName([&] { context->insertNewObjectForEntityForName("Nope"); }), kUnknownEntityException);
    EXPECT_EQ(exceptionName([&] { card->setValue("nope", std::string("x")); }), kUnknownAttributeException);
    EXPECT_EQ(exceptionName([&] { card->setValue("walletId", std::int64_t{5}); }), kInvalidAttributeValueException);
    // 40000 has the right type but exceeds 32767, so the range of integer16 is enforced when the
    // value is set and not at the save.
    EXPECT_EQ(exceptionName([&] { card->setValue("number", std::int64_t{40000}); }), kInvalidAttributeValueException);
    EXPECT_EQ(exceptionName([&] { card->setJSONValue("walletId", nlohmann::json::array()); }),
              kInvalidAttributeValueException);
    // Nothing has been stored in walletId at this point, so the exception comes from reading a
    // string attribute through the integer accessor.
    EXPECT_EQ(exceptionName([&] { (void)card->integerValue("walletId"); }), kInvalidAttributeValueException);
    // The attribute name is checked even though the predicate compares it with no value.
    EXPECT_EQ(exceptionName([&] {
                  context->executeFetchRequest({"Card", Predicate::equals("nope", {}), {}});
              }),
              kUnknownAttributeException);
    EXPECT_EQ(exceptionName([&] {
                  context->executeFetchRequest({"Card", std::nullopt, {{"nope", true}}});
              }),
              kUnknownAttributeException);
    // The text "1" is not converted to a number for an integer attribute; counting checks
    // predicates just as fetching does.
    EXPECT_EQ(exceptionName([&] {
                  context->countForFetchRequest({"Card", Predicate::equals("number", std::string("1")), {}});
              }),
              kInvalidAttributeValueException);
    EXPECT_EQ(exceptionName([&] {
                  context->executeFetchRequest({"Nope", std::nullopt, {}});
              }),
              kUnknownEntityException);
}

TEST_F(ObjectStoreTest, FailedSaveKeepsChangesUntilRolledBack) {
    auto context = open();
    ASSERT_TRUE(context);
    context->insertNewObjectForEntityForName("Ticket");  // its code is required
    // This card is valid by itself. It is there to show that one bad object holds back the whole
    // save.
    insertCard(*context, "w", 1);
    platform::ErrorPtr error;
    EXPECT_FALSE(context->save(&error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), code(ObjectStoreErrorCode::ValidationFailed));
    // The pending objects survive the failure, so a caller could correct them and save again
    // instead of starting over.
    EXPECT_TRUE(context->hasChanges());
    EXPECT_EQ(context->countForFetchRequest({"Card", std::nullopt, {}}), 0u) << "nothing of the save was written";

    // Both pending objects are dropped, so the save below writes the new ticket alone and the card
    // count stays at zero.
    context->rollback();
    EXPECT_FALSE(context->hasChanges());
    context->insertNewObjectForEntityForName("Ticket")->setValue("code", std::string("T1"));
    ASSERT_TRUE(context->save());
    EXPECT_EQ(context->countForFetchRequest({"Ticket", std::nullopt, {}}), 1u);
    EXPECT_EQ(context->countForFetchRequest({"Card", std::nullopt, {}}), 0u);
}

TEST_F(ObjectStoreTest, ChangedAndDeletedObjectsAreSavedOrRolledBack) {
    auto context = open();
    ASSERT_TRUE(context);
    insertCard(*context, "w", 1);
    insertCard(*context, "v", 2);
    ASSERT_TRUE(context->save());

    auto cards = fetch(*context, {"Card", std::nullopt, {}});
    ASSERT_EQ(cards.size(), 2u);
    // Index 0 is the card w, because a fetch without a sort returns rows in the order they were
    // saved.
    cards[0]->setValue("number", std::int64_t{9});
    EXPECT_TRUE(cards[0]->isUpdated());
    context->rollback();
    EXPECT_EQ(cards[0]->integerValue("number"), 1) << "rollback restores the saved value";

    // An update and a deletion go into the same save. The fetch afterwards must find one card,
    // holding 7.
    cards[0]->setValue("number", std::int64_t{7});
    context->deleteObject(cards[1]);
    ASSERT_TRUE(context->save());
    auto again = fetch(*context, {"Card", std::nullopt, {}});
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0]->integerValue("number"), 7);

    // This object has no row in the store yet, so deleting it cancels the insert and there is
    // nothing left to delete on disk.
    auto inserted = context->insertNewObjectForEntityForName("Card");
    context->deleteObject(inserted);
    EXPECT_FALSE(context->hasChanges()) << "an unsaved insert that is deleted leaves nothing to save";

    // A new object's saved state is what its save wrote.
    auto fresh = context->insertNewObjectForEntityForName("Card");
    fresh->setValue("walletId", std::string("u"));
    fresh->setValue("number", std::int64_t{3});
    ASSERT_TRUE(context->save());
    // Rollback has to return to u and 3, the values of the first save, and not to the empty state
    // in which the object was created.
    fresh->setValue("walletId", std::string("changed"));
    fresh->setValue("number", std::int64_t{4});
    context->rollback();
    EXPECT_EQ(fresh->stringValue("walletId"), "u");
    EXPECT_EQ(fresh->integerValue("number"), 3);
}

// Four threads share one context and each saves 25 cards, one at a time.
TEST_F(ObjectStoreTest, ContextWorkFromManyThreadsIsSerialised) {
    auto context = open();
    ASSERT_TRUE(context);
    constexpr int kThreads = 4;
    constexpr int kEach = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop variable changes while threads
        // run. The other captures are references, which stay valid since every thread is joined
        // before the function ends.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                // Insert and save form one block. Split in two, another thread's save could pick
                // up a card that is not yet filled in.
                context->performAndWait([&] {
                    insertCard(*context, "t" + std::to_string(t), i);
                    EXPECT_TRUE(context->save());
                });
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // 4 threads times 25 cards gives 100, so a lost or doubled insert changes the total. Brace
    // initialisation from int compiles here because both factors are non-negative constants.
    EXPECT_EQ(context->countForFetchRequest({"Card", std::nullopt, {}}), std::uint64_t{kThreads * kEach});
    EXPECT_EQ(context->countForFetchRequest({"Card", Predicate::equals("walletId", std::string("t2")), {}}),
              std::uint64_t{kEach});
}

TEST_F(ObjectStoreTest, JournalModeIsTheOneAskedFor) {
    StoreOptions options;
    options.journalMode = JournalMode::WAL;
    auto context = open(nullptr, options);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->persistentStoreCoordinator()->journalMode(), "wal");
    // The store is removed before it is reopened in the other mode, since SQLite cannot leave
    // write-ahead logging while another connection has the database open.
    context->persistentStoreCoordinator()->removePersistentStore();

    options.journalMode = JournalMode::Delete;
    context = open(nullptr, options);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->persistentStoreCoordinator()->journalMode(), "delete");
}

TEST_F(ObjectStoreTest, StoreFilesAreTheOwnersOnly) {
    // With no mask, the modes are the ones the store asks for.
    const mode_t previousMask = ::umask(0);
    // Returns the permission bits, or octal 01000 if the file cannot be read. That value lies
    // outside the 0777 mask, so an absent file cannot pass for one with mode 0600.
    auto modeOf = [this](const char* suffix) {
        struct stat status {};
        return ::stat((storeFile().string() + suffix).c_str(), &status) == 0 ? status.st_mode & 0777 : 01000;
    };
    {
        SCOPED_TRACE("write-ahead log");
        StoreOptions options;
        options.journalMode = JournalMode::WAL;
        auto context = open(nullptr, options);
        ASSERT_TRUE(context);
        // A committed write makes sure that the log and its shared-memory file exist next to the
        // store before their modes are read.
        insertCard(*context, "w-1", 1);
        ASSERT_TRUE(context->save());
        for (const char* suffix : {"", "-wal", "-shm"}) {
            EXPECT_EQ(modeOf(suffix), 0600u) << suffix;
        }
        context->persistentStoreCoordinator()->removePersistentStore();
    }
    {
        SCOPED_TRACE("rollback journal, in the middle of a write");
        StoreOptions options;
        options.journalMode = JournalMode::Delete;
        auto context = open(nullptr, options);
        ASSERT_TRUE(context);
        // A second, plain SQLite connection is used because the journal exists only during a write
        // transaction, and a context's save would have finished before the file could be looked
        // at.
        sqlite3* writer = nullptr;
        ASSERT_EQ(sqlite3_open(storeFile().c_str(), &writer), SQLITE_OK);
        // BEGIN IMMEDIATE takes the write lock and the new table changes pages, which makes SQLite
        // create the journal and keep it until the transaction ends.
        ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE; CREATE TABLE scratch (x); ", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        EXPECT_EQ(modeOf("-journal"), 0600u);
        // Rolling back discards the scratch table and, in this journal mode, removes the journal,
        // so the next block starts from an unchanged store.
        sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(writer);
        EXPECT_EQ(modeOf(""), 0600u);
        context->persistentStoreCoordinator()->removePersistentStore();
    }
    {
        SCOPED_TRACE("a store made readable by others before");
        // Results of chmod are ignored, as the log files need not exist at this moment. The store
        // file itself does, so opening has at least that one to tighten.
        for (const char* suffix : {"", "-wal", "-shm"}) {
            ::chmod((storeFile().string() + suffix).c_str(), 0644);
        }
        StoreOptions options;
        options.journalMode = JournalMode::WAL;
        auto context = open(nullptr, options);
        ASSERT_TRUE(context);
        // Files that were already there end up at 0600 too, so the restriction is not limited to
        // files created by the store.
        for (const char* suffix : {"", "-wal", "-shm"}) {
            EXPECT_EQ(modeOf(suffix), 0600u) << suffix;
        }
    }
    ::umask(previousMask);
}

TEST_F(ObjectStoreTest, FileThatIsNotAStoreIsRefused) {
    // The first file has no SQLite header. The second begins with the genuine 16-byte signature,
    // including its closing zero, followed by 4080 bytes of filler, so checking the signature
    // alone would let it through. Both are 4096 bytes long.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"text", std::string(4096, 'x')},
        {"damaged header", std::string("SQLite format 3\0", 16) + std::string(4080, '\x7f')},
    };
    for (const auto& [label, contents] : cases) {
        ASSERT_TRUE(platform::writeFileAtomically(storeFile(), contents));
        platform::ErrorPtr error;
        EXPECT_FALSE(open(nullptr, {}, &error)) << label;
        ASSERT_TRUE(error) << label;
        EXPECT_EQ(error->code(), code(ObjectStoreErrorCode::StoreOpenFailed)) << label;
        // Comparing every byte rules out that a failed open replaced the file with an empty store
        // or wrote to it.
        EXPECT_EQ(platform::readFile(storeFile()), platform::toBytes(contents)) << "the file is left as it was";
    }
}

TEST_F(ObjectStoreTest, StoreOfAnotherVersionMigratesInPlaceOnlyWhenAllowed) {
    // Going to v2 removes legacy and the entity Old, and adds a required tier with the default 3
    // and the entity Fresh. The way back reverses all of this.
    const auto v1 = model({entity("Card", {attribute("walletId", "string"), attribute("legacy", "string")}),
                           entity("Old", {attribute("x", "integer32")})},
                          "V1");
    const auto v2 = model({entity("Card", {attribute("walletId", "string"), attribute("tier", "integer32", false, 3)}),
                           entity("Fresh", {attribute("y", "string")})},
                          "V2");
    {
        // The block ends the first context before the file is opened under the other model.
        auto context = open(v1);
        ASSERT_TRUE(context);
        auto card = context->insertNewObjectForEntityForName("Card");
        card->setValue("walletId", std::string("w"));
        card->setValue("legacy", std::string("gone"));
        context->insertNewObjectForEntityForName("Old");
        ASSERT_TRUE(context->save());
    }
    platform::ErrorPtr error;
    // Default options refuse a store of another version instead of converting it, and the file
    // remains usable for the migration below.
    EXPECT_FALSE(open(v2, {}, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), code(ObjectStoreErrorCode::StoreIncompatible));

    // Both options are set: one allows the migration on opening, the other lets the mapping be
    // worked out from the two models, as no mapping file is supplied.
    StoreOptions migrate;
    migrate.migratePersistentStoresAutomatically = true;
    migrate.inferMappingModelAutomatically = true;
    auto context = open(v2, migrate, &error);
    ASSERT_TRUE(context) << error->localizedDescription();
    auto cards = fetch(*context, {"Card", std::nullopt, {}});
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0]->stringValue("walletId"), "w");
    EXPECT_EQ(cards[0]->integerValue("tier"), 3) << "an added attribute takes its default";
    EXPECT_EQ(context->countForFetchRequest({"Fresh", std::nullopt, {}}), 0u);
    // The metadata of the opened store now fits v2, so the file itself was converted and not just
    // read through a newer model.
    EXPECT_TRUE(v2->isConfigurationCompatibleWithStoreMetadata(*context->persistentStoreCoordinator()->metadata()));
    // Removing the store closes it before the same file is migrated in the other direction.
    context->persistentStoreCoordinator()->removePersistentStore();

    // Going back: the removed attribute and entity come back empty.
    context = open(v1, migrate);
    ASSERT_TRUE(context);
    cards = fetch(*context, {"Card", std::nullopt, {}});
    ASSERT_EQ(cards.size(), 1u);
    // The text "gone" was lost on the way to v2, and since legacy has no default in v1, the
    // attribute returns without a value.
    EXPECT_EQ(cards[0]->stringValue("legacy"), std::nullopt);
    EXPECT_EQ(context->countForFetchRequest({"Old", std::nullopt, {}}), 0u);
}

TEST_F(ObjectStoreTest, MigrationThatCannotBeInferredLeavesTheStoreAsItWas) {
    const auto v1 = model({entity("Card", {attribute("number", "integer32")})}, "V1");
    // Each target changes Card in a way that has no value to fall back on: another type for
    // number, a new required pin, or number itself made required.
    const std::vector<std::pair<std::string, std::shared_ptr<const ManagedObjectModel>>> cases = {
        {"type change", model({entity("Card", {attribute("number", "string")})}, "V2")},
        {"required without default",
         model({entity("Card", {attribute("number", "integer32"), attribute("pin", "string", false)})}, "V2")},
        {"becomes required without default", model({entity("Card", {attribute("number", "integer32", false)})}, "V2")},
    };
    {
        auto context = open(v1);
        ASSERT_TRUE(context);
        // This row does have a number, so the third case fails because of the models alone and not
        // because of a row without a value.
        context->insertNewObjectForEntityForName("Card")->setValue("number", std::int64_t{42});
        ASSERT_TRUE(context->save());
    }
    StoreOptions migrate;
    migrate.migratePersistentStoresAutomatically = true;
    migrate.inferMappingModelAutomatically = true;
    // All cases run against the same file, so a case that altered it would also disturb the ones
    // after it.
    for (const auto& [label, v2] : cases) {
        platform::ErrorPtr error;
        EXPECT_FALSE(open(v2, migrate, &error)) << label;
        ASSERT_TRUE(error) << label;
        EXPECT_EQ(error->code(), code(ObjectStoreErrorCode::MigrationFailed)) << label;
        // Opening under v1 without migration options works only if the file still is a v1 store,
        // so this checks its version as well as its contents.
        auto context = open(v1);
        ASSERT_TRUE(context) << label;
        auto cards = fetch(*context, {"Card", std::nullopt, {}});
        ASSERT_EQ(cards.size(), 1u) << label;
        EXPECT_EQ(cards[0]->integerValue("number"), 42) << label;
        // The store is closed again so that the next case starts without another connection to the
        // file.
        context->persistentStoreCoordinator()->removePersistentStore();
    }
}

TEST_F(ObjectStoreTest, InMemoryStoreWritesNoFile) {
    auto coordinator = std::make_shared<PersistentStoreCoordinator>(model_);
    // No path is given for this store type, and the options stay at their defaults.
    ASSERT_TRUE(coordinator->addPersistentStore(StoreType::InMemory, std::nullopt, {}, nullptr));
    auto context = ManagedObjectContext::makePrivateQueueContext(coordinator);
    insertCard(*context, "w", 1);
    ASSERT_TRUE(context->save());
    EXPECT_EQ(context->countForFetchRequest({"Card", std::nullopt, {}}), 1u);
    // The directory is the one file-backed tests write to; it must still be empty after a save
    // whose row could be counted.
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

TEST_F(ObjectStoreTest, WorkAfterTheStoreIsRemovedFailsWithAnError) {
    auto context = open();
    ASSERT_TRUE(context);
    context->persistentStoreCoordinator()->removePersistentStore();
    platform::ErrorPtr error;
    // A store that is not open is reported through the error, unlike an unknown name, which
    // throws.
    EXPECT_FALSE(context->executeFetchRequest({"Card", std::nullopt, {}}, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), code(ObjectStoreErrorCode::StoreNotOpen));
    // Inserting still works because it only touches the context; the loss of the store shows when
    // the save has to write.
    insertCard(*context, "w", 1);
    EXPECT_FALSE(context->save());
}

}  // namespace
