/*
 * Runs SQLite record access against real store files: records go in through an access object and
 * are then fetched, counted or deleted, in several tests through a second object so that the
 * answer has to come from the files. Results are flattened to short strings for comparison, and
 * thrown exceptions are turned into their reasons. Two kinds of failure are kept apart throughout.
 * Misuse, such as a record that is no dictionary or an unknown attribute, raises an
 * InternalException, while a failed save or a missing model comes back as false, an empty optional
 * or a zero count.
 */
#include "TRVCore/DataStoreManagement/CoreDataAPI/TRVSQLiteStorageAccess.h"

#include <gtest/gtest.h>

#include "platform/data/ObjectStoreError.h"
#include "platform/foundation/InternalException.h"
#include "platform/foundation/JSON.h"
#include "tests/TRVCore/DataStoreManagement/StoreFixture.h"

namespace {

using namespace storetest;
using platform::InternalException;
using platform::data::Predicate;

// The "Shop" model is installed in the constructor, and gtest builds a new fixture for each test,
// so it is in place before the first access object is made.
class TRVStorageAccessTest : public StoreTest {
protected:
    TRVStorageAccessTest() { installShop({{"Shop", shopV1()}}, "Shop"); }

    // Each call builds a new object with its own stack. Calling it again after a write is how a
    // test proves that the data reached the files.
    std::shared_ptr<TRVSQLiteStorageAccess> access(const std::string& entity = "Card") {
        auto result = std::make_shared<TRVSQLiteStorageAccess>("Shop");
        result->setEntityName(entity);
        return result;
    }

    // Gives "walletId:number" for each record, with "-" for an absent wallet and 0 for an absent
    // number, so a record holding only walletId "b" reads "b:0". A failed fetch and an empty one
    // both give an empty vector; a test that must tell them apart checks the optional itself.
    static std::vector<std::string> wallets(const std::optional<TRVStorageAccess::Records>& records) {
        std::vector<std::string> result;
        for (const auto& record : records.value_or(TRVStorageAccess::Records{})) {
            result.push_back(record->stringValue("walletId").value_or("-") + ":" +
                             std::to_string(record->integerValue("number").value_or(0)));
        }
        return result;
    }

    // The reason of the InternalException `call` throws, or "none".
    static std::string raised(const std::function<void()>& call, std::string* name = nullptr) {
        // Only InternalException is turned into a result. Another exception type passes through
        // and fails the test.
        try {
            call();
        } catch (const InternalException& e) {
            // Written only when something was thrown, so a variable reused across calls otherwise
            // keeps its earlier value.
            if (name != nullptr) {
                *name = e.name();
            }
            return e.reason();
        }
        return "none";
    }
};

TEST_F(TRVStorageAccessTest, RecordsSurviveARestartOfTheStack) {
    // The zero in the middle would cut the value short if it were handled as a C string anywhere
    // on the way.
    const platform::Bytes cards = {1, 2, 0, 3};
    ASSERT_TRUE(access()->insertRecord({{"walletId", "w"}, {"cards", nlohmann::json::binary(cards)}}));
    // The second record carries the same bytes in the JSON form made by valueFromData, and both
    // forms must read back as equal data.
    ASSERT_TRUE(access()->insertRecord({{"walletId", "v"}, {"cards", platform::json::valueFromData(cards)}}));

    auto records = access()->getRecordsWhereAttribute("walletId", "w");  // a new stack on the same files
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 1u);
    EXPECT_EQ((*records)[0]->stringValue("walletId"), "w");
    EXPECT_EQ((*records)[0]->dataValue("cards"), cards);
    EXPECT_EQ(access()->getRecordsWhereAttribute("walletId", "v").value()[0]->dataValue("cards"), cards);
}

TEST_F(TRVStorageAccessTest, FetchesByValueSortedAndCounted) {
    auto cards = access();
    // Inserted as b:1, a:2, a:1, so the ascending result needs a sort on both keys: walletId
    // brings the two a's forward, then number puts 1 before 2.
    ASSERT_TRUE(cards->insertRecords(nlohmann::json::array(
        {{{"walletId", "b"}, {"number", 1}}, {{"walletId", "a"}, {"number", 2}}, {{"walletId", "a"}, {"number", 1}}})));
    EXPECT_EQ(wallets(cards->getAllRecordsSorted({"walletId", "number"}, true)),
              (std::vector<std::string>{"a:1", "a:2", "b:1"}));
    // The direction applies to both keys: b comes before a, and within a, 2 comes before 1.
    EXPECT_EQ(wallets(cards->getAllRecordsSorted({"walletId", "number"}, false)),
              (std::vector<std::string>{"b:1", "a:2", "a:1"}));
    EXPECT_EQ(wallets(cards->getRecordsWhereAttribute("walletId", "a", {"number"}, true)),
              (std::vector<std::string>{"a:1", "a:2"}));
    // A JSON object has to match on all its attributes together, so a:1, which shares only the
    // wallet, is left out.
    EXPECT_EQ(wallets(cards->getRecords(Predicate::matchingJSON({{"walletId", "a"}, {"number", 2}}))),
              (std::vector<std::string>{"a:2"}));

    auto none = cards->getRecordsWhereAttribute("walletId", "nobody");
    ASSERT_TRUE(none) << "no match is an empty array, not a failure";
    EXPECT_TRUE(none->empty());

    EXPECT_EQ(cards->getAllRecordCounts(), 3);
    // Of the three records two have wallet "a" (a:2, a:1) and two have number 1 (b:1, a:1).
    EXPECT_EQ(cards->getRecordCountsAttribute("walletId", "a"), 2u);
    EXPECT_EQ(cards->getRecordCounts(Predicate::equalsJSON("number", 1)), 2u);
}

TEST_F(TRVStorageAccessTest, DeletesAreSavedAndAnEmptyDeleteSucceeds) {
    auto tickets = access("Ticket");
    EXPECT_TRUE(tickets->deleteAllRecords()) << "nothing to delete is still a success";
    EXPECT_EQ(tickets->getAllRecordCounts(), 0);

    auto cards = access();
    ASSERT_TRUE(
        cards->insertRecords(nlohmann::json::array({{{"walletId", "a"}}, {{"walletId", "a"}}, {{"walletId", "b"}}})));
    EXPECT_TRUE(cards->deleteRecordsWhereAttribute("walletId", "a"));
    // Read through a new object, so the delete must have been saved and not merely applied in the
    // context of the first one.
    EXPECT_EQ(wallets(access()->getAllRecords()), (std::vector<std::string>{"b:0"}));
    EXPECT_TRUE(cards->deleteAllRecords());
    EXPECT_EQ(access()->getAllRecordCounts(), 0);
}

TEST_F(TRVStorageAccessTest, MisuseRaisesTheNamedExceptions) {
    auto cards = access();
    std::string name;
    EXPECT_EQ(raised(
                  [&] {
                      // An array is refused even when its one element is a valid dictionary; lists
                      // belong to insertRecords.
                      cards->insertRecord(nlohmann::json::array({{{"walletId", "w"}}}));
                  },
                  &name),
              kTRVRecordMustBeDictionary);
    EXPECT_EQ(name, kTRVStorageManagerExceptionName);
    EXPECT_EQ(raised([&] { cards->insertRecord("walletId"); }), kTRVRecordMustBeDictionary);
    // The first element is valid and only the second is not. The whole batch has to be refused,
    // which the zero count at the end confirms.
    EXPECT_EQ(raised([&] {
                  cards->insertRecords(nlohmann::json::array({{{"walletId", "w"}}, 5}));
              }),
              kTRVRecordMustBeDictionary);
    EXPECT_EQ(raised([&] { cards->getAllRecordsSorted({"walletId", 3}, true); }, &name), kTRVSortTermMustBeString);
    EXPECT_EQ(name, kTRVStorageManagerExceptionName);
    // A bare number in place of a sort term is refused for the same reason as a number inside the
    // list.
    EXPECT_EQ(raised([&] { cards->getRecordsWhereAttribute("walletId", "w", 7, true); }), kTRVSortTermMustBeString);
    EXPECT_EQ(cards->getAllRecordCounts(), 0) << "nothing of the refused inserts was written";
}

TEST_F(TRVStorageAccessTest, UnknownAttributeIsAClearFailureThatLeavesNothingBehind) {
    auto cards = access();
    std::string name;
    // Only the exception name matters here, so the returned reason is ignored.
    raised([&] { cards->insertRecord({{"walletId", "w"}, {"colour", "red"}}); }, &name);
    EXPECT_EQ(name, platform::data::kUnknownAttributeException);
    raised([&] { cards->getRecordsWhereAttribute("colour", "red"); }, &name);
    EXPECT_EQ(name, platform::data::kUnknownAttributeException);
    // The attribute exists but does not take text, which raises a different name from an unknown
    // attribute.
    raised([&] { cards->insertRecord({{"number", "not a number"}}); }, &name);
    EXPECT_EQ(name, platform::data::kInvalidAttributeValueException);

    // A successful save brings leftovers to light: a half-made record with wallet "w" still in the
    // context would be written along with this one and show up as "w:0".
    ASSERT_TRUE(cards->insertRecord({{"walletId", "good"}}));
    EXPECT_EQ(wallets(cards->getAllRecords()), (std::vector<std::string>{"good:0"}))
        << "the half-made records were rolled back, not saved with the next insert";
}

TEST_F(TRVStorageAccessTest, FailedSaveIsRolledBackSoTheNextSaveSucceeds) {
    auto tickets = access("Ticket");
    // A missing required value is found when saving, so it is reported as false plus a logged
    // error and does not throw.
    EXPECT_FALSE(tickets->insertRecord({{"code", nullptr}})) << "the code is required";
    ASSERT_FALSE(logged().empty());
    EXPECT_EQ(logged().back().code(),
              static_cast<std::int64_t>(platform::data::ObjectStoreErrorCode::ValidationFailed));

    // Works only if the refused ticket has left the context; otherwise its missing code would fail
    // this save too.
    EXPECT_TRUE(tickets->insertRecord({{"code", "T-1"}}));
    EXPECT_EQ(tickets->getAllRecordCounts(), 1);
    EXPECT_TRUE(tickets->getRecordsWhereAttribute("code", nullptr)->empty());
}

TEST_F(TRVStorageAccessTest, ValuesThatLookLikeSQLAreKeptVerbatim) {
    auto cards = access();
    // The quotes in these values would end a string literal if the values were pasted into the
    // statement text, and the remainder would run as SQL.
    const std::vector<std::string> values = {"w'); DELETE FROM \"Card\"; --", "' OR 1=1 --", "\"; DROP TABLE Ticket"};
    for (const auto& value : values) {
        ASSERT_TRUE(cards->insertRecord({{"walletId", value}}));
    }
    // Lookups start once all three rows exist. Read as SQL, "' OR 1=1 --" would match every row,
    // so a single hit shows that the value was compared as text.
    for (const auto& value : values) {
        auto found = cards->getRecordsWhereAttribute("walletId", value);
        ASSERT_TRUE(found);
        ASSERT_EQ(found->size(), 1u) << value;
        EXPECT_EQ((*found)[0]->stringValue("walletId"), value);
    }
    EXPECT_TRUE(cards->deleteRecordsWhereAttribute("walletId", values[0]));
    EXPECT_EQ(cards->getAllRecordCounts(), 2);
    EXPECT_EQ(access("Ticket")->getAllRecordCounts(), 0);
}

TEST_F(TRVStorageAccessTest, MissingModelFailsEveryRecordCallWithoutThrowing) {
    auto absent = std::make_shared<TRVSQLiteStorageAccess>("Absent");
    absent->setEntityName("Card");
    EXPECT_FALSE(absent->insertRecord({{"walletId", "w"}}));
    // An empty optional, unlike the empty list that a fetch without matches gives.
    EXPECT_FALSE(absent->getAllRecords());
    EXPECT_FALSE(absent->getRecordsWhereAttribute("walletId", "w"));
    // Zero is also the count of an empty store, so a count alone does not tell a failure from the
    // absence of records.
    EXPECT_EQ(absent->getAllRecordCounts(), 0);
    EXPECT_FALSE(absent->deleteAllRecords()) << "a delete that could not look is not a success";
    EXPECT_FALSE(absent->isMigrationNeeded());
    EXPECT_EQ(raised([&] { absent->insertRecord(5); }), kTRVRecordMustBeDictionary) << "misuse still raises";
}

TEST_F(TRVStorageAccessTest, PopulateBlockAndSaveWriteTheirValues) {
    auto cards = access();
    // The block receives the new record and fills it in directly, in place of a dictionary of
    // values.
    ASSERT_TRUE(cards->insertRecordWithDataPopulateBlock([](platform::data::ManagedObject& record) {
        record.setValue("walletId", std::string("filled"));
        record.setValue("number", std::int64_t{4});
    }));
    auto records = cards->getAllRecords();
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 1u);
    (*records)[0]->setValue("number", std::int64_t{5});
    // The change was made on a fetched object; without this save the new stack below would still
    // read 4.
    cards->save();
    EXPECT_EQ(wallets(access()->getAllRecords()), (std::vector<std::string>{"filled:5"}));
}

TEST_F(TRVStorageAccessTest, MerchantModelStoresItsRecordsByWalletId) {
    // The library bundle is process-wide state, set here before the store that relies on the
    // merchant model is used.
    platform::Bundle::setLibraryBundle(platform::Bundle::atPath(testsupport::resourceBundlePath()));
    auto store = std::make_shared<TRVSQLiteStorageAccess>("TRQMerchantDB", "com.fendrel.TRQMerchant");
    store->setEntityName("PaymentCard");
    const auto archive = platform::toBytes("archived cards");
    // Wrapped as binary because plain bytes would turn into a JSON array of numbers.
    ASSERT_TRUE(store->insertRecord({{"walletId", "101"}, {"cards", nlohmann::json::binary(archive)}}));
    auto found = store->getRecordsWhereAttribute("walletId", "101");
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ((*found)[0]->entityName(), "PaymentCard");
    EXPECT_EQ((*found)[0]->stringValue("walletId"), "101");
    EXPECT_EQ((*found)[0]->dataValue("cards"), archive);
}

}  // namespace
