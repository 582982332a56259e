/*
 * Exercises the card, wallet and settings stores against a real SQLite storage in a fresh sandbox,
 * which the base fixture registers before each test body runs. Tests mostly write through a store
 * and read back through the same store, while records() goes beneath it to count rows or to plant
 * rows the store would not write itself. Across the stores one contract is checked: storing under
 * an existing key replaces that record, an absent argument changes nothing, and an archive that
 * cannot be read counts as no record. The last test swaps in a stricter model, so it has to
 * register the storage again before it uses a store.
 */
#include <gtest/gtest.h>

#include "TRQMerchant/SupportingComponents/Persistence/TRQPaymentCardStore.h"
#include "TRQMerchant/SupportingComponents/Persistence/TRQSettingsPersistData.h"
#include "TRQMerchant/SupportingComponents/Persistence/TRQSettingsStore.h"
#include "TRQMerchant/SupportingComponents/Persistence/TRQWalletPreferenceStore.h"
#include "TRVCore/Logger/KLGLoggerImpl/Logger.h"
#include "platform/foundation/FileUtils.h"
#include "tests/TRQMerchant/SupportingComponents/Persistence/PersistenceFixture.h"
#include "tests/TRVCore/Logger/RecordingChannel.h"

namespace {

using trqtest::PersistenceFixture;

// Sets just the id and the name, the two fields the wallet tests read back.
std::shared_ptr<TRQRPDWallet> wallet(const std::string& id, const std::string& name) {
    auto result = std::make_shared<TRQRPDWallet>();
    result->setWalletId(id);
    result->setName(name);
    return result;
}

// Sets the instance id alone; the other fields keep their defaults, so a test that checks them
// sets them itself.
std::shared_ptr<TRQSettingsPersistData> settings(const std::string& instanceId) {
    auto result = std::make_shared<TRQSettingsPersistData>();
    result->setMerchantAppInstanceId(instanceId);
    return result;
}

// Holds references to the shared stores. The base class is constructed before these members, so
// the storage is already registered when store() is first asked for here.
class TRQPersistentStoresTest : public PersistenceFixture {
protected:
    TRQPaymentCardStore& cards_ = TRQPaymentCardStore::store();
    TRQWalletPreferenceStore& wallets_ = TRQWalletPreferenceStore::store();
    TRQSettingsStore& settings_ = TRQSettingsStore::store();
};

// The wallet id is the key of a card list. An empty list is stored as a record of its own, which
// keeps "no cards" apart from "nothing known" for a wallet.
TEST_F(TRQPersistentStoresTest, CardListsAreKeptPerWalletAndReplacedWhole) {
    cards_.store(std::vector{card("a"), card("b")}, std::string("W1"));
    cards_.store(std::vector{card("c")}, std::string("W1"));
    cards_.store(std::vector<TRQPaymentCardStore::Card>{}, std::string("W2"));
    // Two stores for W1 leave one row, so the second list took the place of the first instead of
    // being added to it.
    EXPECT_EQ(records(kTRQPaymentCardEntityName)->getRecordCountsAttribute("walletId", "W1"), 1u);
    EXPECT_EQ(ids(cards_.getAllCardsForWallet("W1")), (std::vector<std::string>{"c"}));
    ASSERT_TRUE(cards_.getAllCardsForWallet("W2")) << "an empty list is a stored list";
    EXPECT_TRUE(cards_.getAllCardsForWallet("W2")->empty());
    EXPECT_FALSE(cards_.getAllCardsForWallet("unknown"));
    EXPECT_EQ(cards_.getPaymentCardsCountForWallet("W2"), 0u);
    // The count is 0 both for a stored empty list and for an unknown wallet; getAllCardsForWallet
    // is what tells the two apart.
    EXPECT_EQ(cards_.getPaymentCardsCountForWallet("unknown"), 0u);
    // card() sets 4111111111111111; what comes back is four bullets, a space and the last four
    // digits.
    EXPECT_EQ(cards_.getAllCardsForWallet("W1")->front()->maskedAccountNumber(), "\u2022\u2022\u2022\u2022 1111");

    // An absent list is not an empty one: treating it as empty would wipe W1's card here. An
    // absent wallet id gives the list no key to be stored under.
    cards_.store(std::nullopt, std::string("W1"));
    cards_.store(std::vector{card("x")}, std::nullopt);
    EXPECT_EQ(ids(cards_.getAllCardsForWallet("W1")), (std::vector<std::string>{"c"})) << "absent: nothing happens";

    cards_.deleteCardsForWallet("W1");
    EXPECT_FALSE(cards_.getAllCardsForWallet("W1"));
    EXPECT_TRUE(cards_.getAllCardsForWallet("W2"));
    // W2's empty list is still a row at this point, so the zero below shows that such rows are
    // removed too.
    cards_.deleteAllRecords();
    EXPECT_EQ(records(kTRQPaymentCardEntityName)->getAllRecordCounts(), 0);
}

// ids() marks a preferred card with a trailing star, so "a*" is card a with isPreferred set.
TEST_F(TRQPersistentStoresTest, CardEditsReadModifyAndStoreTheList) {
    cards_.addPaymentCard(card("a", true), std::string("W"));
    EXPECT_EQ(ids(cards_.getAllCardsForWallet("W")), (std::vector<std::string>{"a*"}));
    // Adding a preferred card takes the mark from the others: "a*" plus a preferred b gives "a",
    // "b*".
    cards_.addPaymentCard(card("b", true), std::string("W"));
    EXPECT_EQ(ids(cards_.getAllCardsForWallet("W")), (std::vector<std::string>{"a", "b*"}));
    EXPECT_EQ(cards_.getPreferredCardFromWallet("W")->cardId, "b");
    EXPECT_EQ(cards_.getPaymentCardWithID("a", "W")->cardId, "a");
    EXPECT_FALSE(cards_.getPaymentCardWithID("z", "W"));

    // Updating, unlike adding, leaves the other cards alone. Making a preferred again keeps b's
    // mark, so the list holds two preferred cards, "a*" and "b*". A caller that wants one
    // preferred card cannot rely on the update for it.
    cards_.updatePaymentCard(card("a", true), std::string("W"));
    EXPECT_EQ(ids(cards_.getAllCardsForWallet("W")), (std::vector<std::string>{"a*", "b*"}));
    // An update never inserts: no card has the id z, so the list stays as it was.
    cards_.updatePaymentCard(card("z"), std::string("W"));
    EXPECT_EQ(ids(cards_.getAllCardsForWallet("W")), (std::vector<std::string>{"a*", "b*"})) << "unknown id";

    cards_.deletePaymentCardWithId(std::string("a"), std::string("W"));
    cards_.deletePaymentCardWithId(std::string("z"), std::string("W"));
    EXPECT_EQ(ids(cards_.getAllCardsForWallet("W")), (std::vector<std::string>{"b*"}));
    cards_.deletePaymentCardWithId(std::string("b"), std::string("W"));
    ASSERT_TRUE(cards_.getAllCardsForWallet("W")) << "the last card leaves an empty list, not no record";
    EXPECT_TRUE(cards_.getAllCardsForWallet("W")->empty());
}

TEST_F(TRQPersistentStoresTest, WalletsAreKeptPerIdAndStoreOnlyLeavesOne) {
    EXPECT_FALSE(wallets_.getFirstWallet());
    wallets_.store(wallet("W1", "first"), std::string("W1"));
    wallets_.store(wallet("W2", "second"), std::string("W2"));
    // The replacement is a new row behind W2's. The order goes from W1, W2 to W2, W1, which is why
    // getFirstWallet answers W2 below.
    wallets_.store(wallet("W1", "first again"), std::string("W1"));
    EXPECT_EQ(records(kTRQWalletPreferenceEntityName)->getAllRecordCounts(), 2);
    EXPECT_EQ(wallets_.getWalletForId("W1")->name(), "first again");
    EXPECT_EQ(wallets_.getFirstWallet()->walletId(), "W2") << "the earlier W1 record was replaced";
    EXPECT_EQ(wallets_.allRecords().size(), 2u);
    EXPECT_FALSE(wallets_.getWalletForId("W3"));

    // storeOnly drops the records of every other wallet as well, so W1 and W2 are gone afterwards
    // and W3 is the first wallet.
    wallets_.storeOnly(wallet("W3", "only"), std::string("W3"));
    ASSERT_EQ(wallets_.allRecords().size(), 1u);
    EXPECT_EQ(wallets_.getFirstWallet()->name(), "only");
    wallets_.deleteForWallet("W3");
    EXPECT_TRUE(wallets_.allRecords().empty());
}

TEST_F(TRQPersistentStoresTest, SettingsRecordsReplaceByKeyAndKeepAllFields) {
    auto record = settings("instance-1");
    record->setMaskedUserName("jo***@example.com");
    record->setUserRegisteredLocale(platform::Locale("fr_CA"));
    record->setIsEmail(true);
    record->setIsPinCreated(true);
    settings_.store(record, std::string(kTRQRPDMerchantAppInstanceId));
    // Neither a null object nor an absent key may touch the stored record; the reads below must
    // still find instance-1 and a single record.
    settings_.store(nullptr, std::string(kTRQRPDMerchantAppInstanceId));
    settings_.store(settings("elsewhere"), std::nullopt);

    auto read = settings_.getRPDPersistDataForKey<TRQSettingsPersistData>(kTRQRPDMerchantAppInstanceId);
    ASSERT_TRUE(read) << "an absent object leaves the earlier record";
    EXPECT_EQ(read->merchantAppInstanceId(), "instance-1");
    EXPECT_EQ(read->maskedUserName(), "jo***@example.com");
    ASSERT_TRUE(read->userRegisteredLocale());
    EXPECT_EQ(read->userRegisteredLocale()->identifier(), "fr_CA");
    EXPECT_TRUE(read->isEmail());
    EXPECT_TRUE(read->isPinCreated());
    EXPECT_EQ(settings_.allRecords<TRQSettingsPersistData>().size(), 1u);

    settings_.store(settings("instance-2"), std::string(kTRQRPDMerchantAppInstanceId));
    EXPECT_EQ(records(kTRQSettingsEntityName)->getAllRecordCounts(), 1);
    EXPECT_EQ(settings_.allRecords<TRQSettingsPersistData>().front()->merchantAppInstanceId(), "instance-2");
    settings_.deleteForKey(kTRQRPDMerchantAppInstanceId);
    EXPECT_TRUE(settings_.allRecords<TRQSettingsPersistData>().empty());
    // The vectors are compared element by element, so the order of the keys is checked along with
    // their names.
    EXPECT_EQ(TRQSettingsPersistData::getSettingsKeys(),
              (std::vector<std::string>{"merchantAppInstanceId", "userRegisteredLocale", "maskedUserName", "isEmail",
                                        "isPinCreated"}));
}

// Decodes an archive that holds one field. A missing text or locale must read as absent and a
// missing flag as false, without the decoding failing as a whole.
TEST_F(TRQPersistentStoresTest, ArchiveWithoutFlagsOrValuesReadsAsAbsentAndFalse) {
    platform::Coder coder;
    coder.encode(kTRQRPDMerchantAppInstanceId, std::string("only-id"));
    auto read = TRQSettingsPersistData::initWithCoder(coder);
    EXPECT_EQ(read->merchantAppInstanceId(), "only-id");
    EXPECT_FALSE(read->maskedUserName());
    EXPECT_FALSE(read->userRegisteredLocale());
    EXPECT_FALSE(read->isEmail());
    EXPECT_FALSE(read->isPinCreated());
}

TEST_F(TRQPersistentStoresTest, DamagedOrForeignArchivesReadAsNothing) {
    // The JSON breaks off inside a string value, so it cannot be parsed at all. The wallet archive
    // on the next line is well formed but holds another class than the card and settings stores
    // expect.
    const auto damaged = nlohmann::json::binary(platform::toBytes("{\"$archiver\": \"TRQKeyed"));
    const auto aWallet = nlohmann::json::binary(platform::KeyedArchiver::archivedData(*wallet("W", "n")));
    ASSERT_TRUE(records(kTRQPaymentCardEntityName)->insertRecord({{"walletId", "bad"}, {"cards", damaged}}));
    ASSERT_TRUE(records(kTRQPaymentCardEntityName)->insertRecord({{"walletId", "foreign"}, {"cards", aWallet}}));
    // This row has no card data whatever, which must read like damaged data and not like an empty
    // list.
    ASSERT_TRUE(records(kTRQPaymentCardEntityName)->insertRecord({{"walletId", "empty"}}));
    ASSERT_TRUE(records(kTRQWalletPreferenceEntityName)->insertRecord({{"walletId", "bad"}, {"rpdDetail", damaged}}));
    ASSERT_TRUE(records(kTRQSettingsEntityName)->insertRecord({{"storeKey", "a"}, {"storeData", aWallet}}));
    ASSERT_TRUE(records(kTRQSettingsEntityName)->insertRecord({{"storeKey", "b"}, {"storeData", damaged}}));

    EXPECT_FALSE(cards_.getAllCardsForWallet("bad"));
    EXPECT_FALSE(cards_.getAllCardsForWallet("foreign")) << "a wallet archive is not read as cards";
    EXPECT_FALSE(cards_.getAllCardsForWallet("empty"));
    EXPECT_FALSE(wallets_.getFirstWallet());
    EXPECT_TRUE(wallets_.allRecords().empty());
    EXPECT_FALSE(settings_.getRPDPersistDataForKey<TRQSettingsPersistData>("a"));
    EXPECT_TRUE(settings_.allRecords<TRQSettingsPersistData>().empty());

    // Adding reads the list first. Since the damaged one reads as nothing, the new list starts
    // with this card alone.
    cards_.addPaymentCard(card("n"), std::string("bad"));
    EXPECT_EQ(ids(cards_.getAllCardsForWallet("bad")), (std::vector<std::string>{"n"}))
        << "a damaged list is replaced by the new one";
}

// A model whose "Settings" records need one more value than the store gives,
// so the store's insert cannot be saved.
TEST_F(TRQPersistentStoresTest, AFailedReplaceKeepsTheEarlierRecordAndIsLogged) {
    const auto model = platform::Bundle::libraryBundle()->path() / "TRQMerchantDB.momd" / "TRQMerchantDB.mom";
    auto description = nlohmann::json::parse(platform::toString(*platform::readFile(model)));
    for (auto& entity : description["entities"]) {
        if (entity["name"] == "Settings") {
            entity["attributes"].push_back({{"name", "required"}, {"type", "string"}, {"optional", false}});
        }
    }
    // The changed model has to be on disk before the storage is registered again, so that the new
    // storage access works from it.
    platform::writeFileAtomically(model, description.dump());
    registerStorage();
    // The earlier record goes in beneath the store because the store has no value for the added
    // attribute; here "required" is given, so this insert can be saved.
    const auto earlier = nlohmann::json::binary(platform::KeyedArchiver::archivedData(*settings("kept")));
    ASSERT_TRUE(
        records(kTRQSettingsEntityName)
            ->insertRecord({{"storeKey", kTRQRPDMerchantAppInstanceId}, {"storeData", earlier}, {"required", "yes"}}));

    // The logger is shared by the whole process. Its level and channels are kept here and put back
    // before the next assertion that could leave the test early.
    auto logger = Logger::sharedManager();
    const auto level = logger->logLevel();
    const auto channels = logger->channels();
    auto channel = std::make_shared<RecordingChannel>();
    logger->setLogLevel(KLGLogLevel::all);
    logger->setChannels({channel});
    settings_.store(settings("secret-instance"), std::string(kTRQRPDMerchantAppInstanceId));
    // Logging runs in the background in two stages. The empty block waits for the logging queue,
    // and then the channel's own queue is drained; the other way round, a message could still be
    // on its way to the channel.
    Logger::loggingQueue()->sync([] {});
    channel->channelQueue()->waitUntilAllOperationsAreFinished();
    logger->setChannels(channels);
    logger->setLogLevel(level);

    auto kept = settings_.allRecords<TRQSettingsPersistData>();
    ASSERT_EQ(kept.size(), 1u) << "the delete was not saved without the insert";
    EXPECT_EQ(kept.front()->merchantAppInstanceId(), "kept");
    const auto texts = channel->texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts.front().find("Settings records: not saved"), std::string::npos) << texts.front();
    // The log names the kind of record that failed but must not carry the values in it.
    EXPECT_EQ(texts.front().find("secret-instance"), std::string::npos);
}

}  // namespace
