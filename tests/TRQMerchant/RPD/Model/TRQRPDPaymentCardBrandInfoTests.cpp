/*
 * Reads payment cards from reply dictionaries, writes them back out and carries them through a
 * keyed archive, comparing the results. The card masks its number while it is being filled, so
 * both outputs start from the masked text. The dictionary form puts the id under "id" and the
 * flags as booleans, while the archive uses "cardId" and numbers; the two forms are therefore
 * tested apart.
 */
#include "TRQMerchant/RPD/Model/TRQRPDPaymentCardBrandInfo.h"

#include <gtest/gtest.h>

#include "platform/foundation/KeyedArchiver.h"

namespace {

using nlohmann::json;

// Four bullets and a space, the prefix the card puts before the last digits: "4111111111111234"
// reads back as this prefix plus "1234".
const std::string kBullets = "\u2022\u2022\u2022\u2022 ";

// Has all three network keys filled, so a round trip can be compared with it whole, with no nulls
// to add.
const json kNetwork = {{"code", "brevant"}, {"name", "Brevant"}, {"logoUrl", "https://cdn.example/brevant.svg"}};

TEST(TRQRPDPaymentCardBrandInfoTest, KeyLists) {
    EXPECT_EQ(TRQRPDPaymentCardBrandInfo::getAllPaymentCardBrandInfoKeys(),
              (std::vector<std::string>{"maskedAccountNumber", "expired", "isPreferred", "networkDetails", "id"}));
    EXPECT_EQ(TRQRPDPaymentCardNetworkInfo::getAllPaymentCardNetworkInfoKeys(),
              (std::vector<std::string>{"code", "name", "logoUrl"}));
}

// Whole dictionaries are compared, so a key too many fails as surely as a wrong value. The rows
// fix which keys may be missing: id, number and network are left out when absent, but both flags
// are written as false. A network that is present writes its three keys, with null for the ones it
// lacks.
TEST(TRQRPDPaymentCardBrandInfoTest, ReplyCardsAsTheWalletSendsThem) {
    const struct {
        const char* name;
        json reply;
        json expected;
    } cases[] = {
        {"number is masked to its last four",
         {{"id", "card-1"}, {"maskedAccountNumber", "4111111111111234"}, {"expired", true}},
         {{"id", "card-1"}, {"maskedAccountNumber", kBullets + "1234"}, {"expired", true}, {"isPreferred", false}}},
        {"null flags read false, null network is none",
         {{"id", "card-2"}, {"isPreferred", nullptr}, {"expired", nullptr}, {"networkDetails", nullptr}},
         {{"id", "card-2"}, {"expired", false}, {"isPreferred", false}}},
        {"flags as numbers", {{"expired", 0}, {"isPreferred", 1}}, {{"expired", false}, {"isPreferred", true}}},
        {"network is its full dictionary",
         {{"id", "card-3"}, {"networkDetails", {{"code", "tesmo"}}}},
         {{"id", "card-3"},
          {"expired", false},
          {"isPreferred", false},
          {"networkDetails", {{"code", "tesmo"}, {"name", nullptr}, {"logoUrl", nullptr}}}}},
        {"short masked number does not fail",
         {{"maskedAccountNumber", "12"}},
         {{"maskedAccountNumber", kBullets + "12"}, {"expired", false}, {"isPreferred", false}}},
        {"numeric id", {{"id", 42}}, {{"id", "42"}, {"expired", false}, {"isPreferred", false}}},
        {"not an object", json::array({1, 2}), {{"expired", false}, {"isPreferred", false}}},
        {"a network that is no object is an empty network",
         {{"networkDetails", "brevant"}},
         {{"expired", false},
          {"isPreferred", false},
          {"networkDetails", {{"code", nullptr}, {"name", nullptr}, {"logoUrl", nullptr}}}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TRQRPDPaymentCardBrandInfo::initWithDictionary(c.reply)->dictionaryRepresentation(), c.expected)
            << c.name;
    }
}

TEST(TRQRPDPaymentCardBrandInfoTest, ACardFilledFromItsOwnFormIsTheSameCard) {
    auto card = TRQRPDPaymentCardBrandInfo::initWithDictionary({{"id", "card-1"},
                                                                {"maskedAccountNumber", "5500005555555559"},
                                                                {"isPreferred", true},
                                                                {"networkDetails", kNetwork}});
    // The second card is given text that is already masked. Masking it again must change nothing:
    // the last four characters of the bulleted "5559" are still 5559.
    auto again = TRQRPDPaymentCardBrandInfo::initWithDictionary(card->dictionaryRepresentation());
    EXPECT_EQ(again->maskedAccountNumber(), kBullets + "5559");
    EXPECT_EQ(again->dictionaryRepresentation(), card->dictionaryRepresentation());
}

TEST(TRQRPDPaymentCardBrandInfoTest, ArchiveRoundTripKeepsEveryField) {
    auto card = TRQRPDPaymentCardBrandInfo::initWithDictionary(
        {{"id", "card-9"}, {"maskedAccountNumber", "4000000000000002"}, {"networkDetails", kNetwork}});
    // The dictionary above has no flags, so a true value after decoding can come only from this
    // assignment having been archived.
    card->isPreferred = true;

    const auto data = platform::KeyedArchiver::archivedData(std::vector{card});
    auto decoded = platform::KeyedUnarchiver::unarchivedObjects<TRQRPDPaymentCardBrandInfo>(data);
    // Stops the test here on failure, since the lines below dereference the result.
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), 1u);
    const auto& back = decoded->front();
    EXPECT_EQ(back->cardId, "card-9");
    EXPECT_EQ(back->maskedAccountNumber(), kBullets + "0002");
    EXPECT_TRUE(back->isPreferred);
    EXPECT_FALSE(back->expired);
    ASSERT_TRUE(back->networkDetails);
    EXPECT_EQ(back->networkDetails->dictionaryRepresentation(), kNetwork);

    // The store's format: the id under "cardId", the flags as numbers.
    platform::Coder coder;
    // Encodes into a bare coder, without the archiver, so that the stored keys and value types can
    // be looked at directly.
    card->encodeWithCoder(coder);
    EXPECT_EQ(coder.values().at("cardId"), "card-9");
    EXPECT_FALSE(coder.values().contains("id"));
    EXPECT_TRUE(coder.values().at("isPreferred").is_number());
    EXPECT_TRUE(coder.values().at("expired").is_number());
}

TEST(TRQRPDPaymentCardBrandInfoTest, DamagedArchiveGivesNoCards) {
    // Two bytes that open an object and then break off, so decoding must end in an empty result
    // and not in a partly filled list.
    platform::Bytes damaged{'{', 'x'};
    EXPECT_FALSE(platform::KeyedUnarchiver::unarchivedObjects<TRQRPDPaymentCardBrandInfo>(damaged));
    // A card archive is not read as another class.
    TRQRPDPaymentCardBrandInfo card;
    EXPECT_FALSE(platform::KeyedUnarchiver::unarchivedObject<TRQRPDPaymentCardNetworkInfo>(
        platform::KeyedArchiver::archivedData(card)));
}

}  // namespace
