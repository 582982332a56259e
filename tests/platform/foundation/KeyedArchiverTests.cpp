/*
 * Tests keyed archiving: an object writes its fields to a coder under string keys, and its static
 * initWithCoder reads them back. Archives are JSON text, which lets the edited helper damage one
 * part precisely. Two levels of failure are checked: a damaged envelope or a wrong root class
 * gives nothing at all, while a bad value inside a sound archive reads as absent and leaves its
 * neighbours usable.
 */
#include "platform/foundation/KeyedArchiver.h"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using nlohmann::json;
using platform::Bytes;
using platform::Coder;
using platform::KeyedArchiver;
using platform::KeyedUnarchiver;

// A card-like record: every kind of value the coder keeps.
struct Network : platform::Archivable {
    static constexpr std::string_view kClassName = "Network";
    std::string brand;

    std::string className() const override { return std::string(kClassName); }
    void encodeWithCoder(Coder& coder) const override { coder.encode("brand", brand); }
    static std::shared_ptr<Network> initWithCoder(const Coder& coder) {
        auto brand = coder.decodeString("brand");
        // Null marks the object as undecodable. A list holding such an element is then lost as a
        // whole, as ValuesOfAnotherTypeReadAsAbsent shows.
        if (!brand) {
            return nullptr;  // a network without a brand is unusable
        }
        auto network = std::make_shared<Network>();
        network->brand = *brand;
        return network;
    }
};

struct Card : platform::Archivable {
    static constexpr std::string_view kClassName = "Card";
    std::optional<std::string> cardId;
    std::int64_t count = 0;
    double ratio = 0;
    bool preferred = false;
    Bytes logo;
    json extra;
    std::shared_ptr<Network> network;
    std::vector<std::shared_ptr<Network>> history;
    std::vector<Bytes> certificates;

    std::string className() const override { return std::string(kClassName); }
    // The keys must match those in initWithCoder; cardId is stored under id.
    void encodeWithCoder(Coder& coder) const override {
        coder.encode("id", cardId);
        coder.encode("count", count);
        coder.encode("ratio", ratio);
        coder.encode("preferred", preferred);
        coder.encode("logo", logo);
        coder.encodeJSON("extra", extra);
        coder.encode("network", network);
        coder.encodeObjects("history", history);
        coder.encodeDataArray("certificates", certificates);
    }
    static std::shared_ptr<Card> initWithCoder(const Coder& coder) {
        auto card = std::make_shared<Card>();
        card->cardId = coder.decodeString("id");
        // The fallback of -1 differs from the field's default of 0, so a test can tell a value
        // that failed to decode from a stored 0.
        card->count = coder.decodeInteger("count").value_or(-1);
        card->ratio = coder.decodeDouble("ratio").value_or(-1);
        card->preferred = coder.decodeBool("preferred").value_or(false);
        card->logo = coder.decodeData("logo").value_or(Bytes{});
        card->extra = coder.decodeJSON("extra").value_or(json());
        card->network = coder.decodeObject<Network>("network");
        card->history = coder.decodeObjects<Network>("history").value_or(std::vector<std::shared_ptr<Network>>{});
        card->certificates = coder.decodeDataArray("certificates").value_or(std::vector<Bytes>{});
        return card;
    }
};

std::shared_ptr<Network> network(std::string brand) {
    auto n = std::make_shared<Network>();
    n->brand = std::move(brand);
    return n;
}

// Picks values that a careless encoding would lose: the lowest int64, a fraction with no exact
// binary form, bytes that are zero or not valid text, a null inside the history and an empty
// certificate.
Card fullCard() {
    Card card;
    card.cardId = "card-1";
    card.count = std::numeric_limits<std::int64_t>::min();
    card.ratio = 0.1;
    card.preferred = true;
    card.logo = Bytes{0, 0x89, 'P', 'N', 'G', 0xff};
    card.extra = json::object({{"nested", json::array({1, "two", nullptr})}});
    card.network = network("visa");
    card.history = {network("amex"), nullptr, network("jcb")};
    card.certificates = {Bytes{1, 2, 3}, Bytes{}};
    return card;
}

// Rewrites one part of an archive, to make the damage a test needs.
Bytes edited(const Card& card, const std::function<void(json&)>& edit) {
    // The edit sees the parsed document, with the root object at $top and its fields under
    // $values.
    json document = json::parse(platform::toString(KeyedArchiver::archivedData(card)));
    edit(document);
    return platform::toBytes(document.dump());
}

TEST(KeyedArchiver, RoundTripKeepsEveryValue) {
    Card original = fullCard();
    auto decoded = KeyedUnarchiver::unarchivedObject<Card>(KeyedArchiver::archivedData(original));
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->cardId, "card-1");
    EXPECT_EQ(decoded->count, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(decoded->ratio, 0.1);
    EXPECT_TRUE(decoded->preferred);
    EXPECT_EQ(decoded->logo, original.logo);
    EXPECT_EQ(decoded->extra, original.extra);
    ASSERT_NE(decoded->network, nullptr);
    EXPECT_EQ(decoded->network->brand, "visa");
    // The history held amex, null and jcb; with the null gone, jcb moves from index 2 to 1.
    ASSERT_EQ(decoded->history.size(), 2u) << "null elements are left out";
    EXPECT_EQ(decoded->history[1]->brand, "jcb");
    // The empty certificate must survive, unlike the null history entry.
    EXPECT_EQ(decoded->certificates, original.certificates);
}

// Card accepts missing fields, so the result is a card with empty members rather than null, unlike
// a Network without its brand.
TEST(KeyedArchiver, AbsentValuesStayAbsent) {
    Card empty;
    empty.extra = nullptr;
    Bytes archive = KeyedArchiver::archivedData(empty);
    auto decoded = KeyedUnarchiver::unarchivedObject<Card>(archive);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->cardId, std::nullopt);
    EXPECT_EQ(decoded->network, nullptr);
}

TEST(KeyedArchiver, NonFiniteDoublesSurvive) {
    // JSON has no number form for these, so they need another encoding. A lost value would come
    // back as the -1 from initWithCoder.
    for (double value : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN()}) {
        Card card;
        card.ratio = value;
        auto decoded = KeyedUnarchiver::unarchivedObject<Card>(KeyedArchiver::archivedData(card));
        ASSERT_NE(decoded, nullptr);
        // NaN is unequal to itself, so it needs its own check.
        if (std::isnan(value)) {
            EXPECT_TRUE(std::isnan(decoded->ratio));
        } else {
            EXPECT_EQ(decoded->ratio, value);
        }
    }
}

TEST(KeyedArchiver, OnlyTheClassAskedForIsDecoded) {
    Bytes cardArchive = KeyedArchiver::archivedData(fullCard());
    // The bytes are sound here. What must be refused is the mismatch: another class, a list or
    // plain JSON where the root is a single Card.
    EXPECT_EQ(KeyedUnarchiver::unarchivedObject<Network>(cardArchive), nullptr);
    EXPECT_EQ(KeyedUnarchiver::unarchivedObjects<Card>(cardArchive), std::nullopt);
    EXPECT_EQ(KeyedUnarchiver::unarchivedJSON(cardArchive), std::nullopt);

    // A nested object of another class reads as absent, not as the wrong type.
    auto decoded = KeyedUnarchiver::unarchivedObject<Card>(
        edited(fullCard(), [](json& d) { d["$top"]["$values"]["network"]["$class"] = "Card"; }));
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->network, nullptr);
}

TEST(KeyedArchiver, DamagedBytesReadAsNothing) {
    Bytes good = KeyedArchiver::archivedData(fullCard());
    // The first rows are no archive at all or one cut in half. The edited rows stay valid JSON
    // with one wrong piece of the envelope: the archiver name, the version, a missing or misshapen
    // $top, $values as an array, or an unknown key beside the known ones.
    std::vector<Bytes> damaged = {
        Bytes{},
        platform::toBytes("garbage"),
        Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)),
        platform::toBytes("{}"),
        platform::toBytes("[1]"),
        edited(fullCard(), [](json& d) { d["$archiver"] = "OtherArchiver"; }),
        edited(fullCard(), [](json& d) { d["$version"] = 2; }),
        edited(fullCard(), [](json& d) { d.erase("$top"); }),
        edited(fullCard(), [](json& d) { d["$top"] = "Card"; }),
        edited(fullCard(), [](json& d) { d["$top"]["$values"] = json::array(); }),
        edited(fullCard(), [](json& d) { d["$top"]["extraKey"] = 1; }),
    };
    Bytes flipped = good;
    // 0xff cannot occur in UTF-8, so the text is invalid wherever this lands.
    flipped[flipped.size() / 3] = 0xff;
    damaged.push_back(flipped);
    for (const auto& bytes : damaged) {
        SCOPED_TRACE(platform::toString(bytes).substr(0, 60));
        EXPECT_EQ(KeyedUnarchiver::unarchivedObject<Card>(bytes), nullptr);
    }
}

TEST(KeyedArchiver, ValuesOfAnotherTypeReadAsAbsent) {
    // Eight fields are damaged in one archive to show that each falls back on its own. Index 1 of
    // the stored history is jcb, because the null was left out while encoding. AQID is the base64
    // of 1, 2, 3, but as a bare string it lacks the $data wrapper.
    auto decoded = KeyedUnarchiver::unarchivedObject<Card>(edited(fullCard(), [](json& d) {
        json& values = d["$top"]["$values"];
        values["id"] = 5;                                          // not a string
        values["count"] = 2.5;                                     // not whole
        values["ratio"] = "0.1";                                   // not a number
        values["preferred"] = "yes";                               // not a flag
        values["logo"] = json::object({{"$data", "%%%"}});         // bad base64
        values["extra"] = json::object({{"nested", 1}});           // plain, not encodeJSON's
        values["history"]["$array"][1]["$values"].erase("brand");  // one unusable element
        values["certificates"]["$array"].push_back("AQID");        // an element that is not data
    }));
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->cardId, std::nullopt);
    EXPECT_EQ(decoded->count, -1);
    EXPECT_EQ(decoded->ratio, -1);
    EXPECT_FALSE(decoded->preferred);
    EXPECT_TRUE(decoded->logo.empty());
    EXPECT_TRUE(decoded->extra.is_null());
    // One bad element empties the whole list, although amex was intact; the same goes for the
    // certificates.
    EXPECT_TRUE(decoded->history.empty());
    EXPECT_TRUE(decoded->certificates.empty());
    ASSERT_NE(decoded->network, nullptr) << "untouched values still decode";
}

// A list or plain JSON can also be the root. Asking for a single object, or for a list of another
// class, then gives nothing.
TEST(KeyedArchiver, ArrayAndJSONRoots) {
    std::vector<std::shared_ptr<Network>> networks = {network("visa"), network("mc")};
    Bytes arrayArchive = KeyedArchiver::archivedData(networks);
    auto decoded = KeyedUnarchiver::unarchivedObjects<Network>(arrayArchive);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), 2u);
    EXPECT_EQ((*decoded)[1]->brand, "mc");
    EXPECT_EQ(KeyedUnarchiver::unarchivedObject<Network>(arrayArchive), nullptr);
    EXPECT_EQ(KeyedUnarchiver::unarchivedObjects<Card>(arrayArchive), std::nullopt);

    json token = json::object({{"accessToken", "t"}, {"expiryTime", 30}});
    Bytes jsonArchive = KeyedArchiver::archivedJSON(token);
    EXPECT_EQ(KeyedUnarchiver::unarchivedJSON(jsonArchive), token);
    EXPECT_EQ(KeyedUnarchiver::unarchivedObject<Network>(jsonArchive), nullptr);
}

// A class that reads a decoded JSON value carelessly still cannot make the
// unarchiver throw.
struct Careless : platform::Archivable {
    static constexpr std::string_view kClassName = "Careless";
    std::string className() const override { return std::string(kClassName); }
    void encodeWithCoder(Coder& coder) const override { coder.encodeJSON("settings", json::object()); }
    static std::shared_ptr<Careless> initWithCoder(const Coder& coder) {
        // The archive stores an empty object, so the fallback is not used and at throws
        // out_of_range before a Careless is made.
        auto settings = coder.decodeJSON("settings").value_or(json::object());
        (void)settings.at("required").get<std::string>();
        return std::make_shared<Careless>();
    }
};

TEST(KeyedArchiver, ThrowingDecoderReadsAsNothing) {
    Bytes archive = KeyedArchiver::archivedData(Careless());
    // The exception leaves initWithCoder, and the unarchiver has to turn it into a null result.
    EXPECT_EQ(KeyedUnarchiver::unarchivedObject<Careless>(archive), nullptr);
}

}  // namespace
