/*
 * Checks the small value types of a checkout: amounts, card types, cryptograms, responses and the
 * stored payment method. They are tested directly, without an SDK context or fixture, since each
 * is built from plain input and read back. Much of the weight lies on the edges: rounding, indexes
 * outside a table, null or oddly typed JSON values, and bytes that are not an archive. The methods
 * that check whole requests and build queries rely on these results, for example on the card
 * identifiers and the two-place totals.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "TRQMerchant/Checkout/Models/TRQAmount.h"
#include "TRQMerchant/Checkout/Models/TRQCardType.h"
#include "TRQMerchant/Checkout/Models/TRQCheckoutResponse.h"
#include "TRQMerchant/Checkout/Models/TRQCryptogram.h"
#include "TRQMerchant/Checkout/Models/TRQPaymentMethod.h"
#include "platform/foundation/KeyedArchiver.h"

namespace {

// Both sides are decimal texts, so the comparison is exact and no binary floating point comes
// between them.
struct RoundingCase {
    const char* given;
    const char* stored;
};

TEST(TRQAmountTest, TotalIsRoundedToTwoPlacesAwayFromZero) {
    const RoundingCase cases[] = {
        {"12.341", "12.35"}, {"12.345", "12.35"}, {"-1.001", "-1.01"}, {"10", "10"},    {"0.005", "0.01"},
        {"7.1", "7.1"},      {"0", "0"},          {"-0.004", "-0.01"}, {"1.10", "1.1"}, {"99.999", "100"},
    };
    for (const auto& c : cases) {
        TRQAmount amount;
        amount.setTotal(platform::Decimal::fromString(c.given));
        ASSERT_TRUE(amount.total().has_value()) << c.given;
        EXPECT_EQ(amount.total()->stringValue(), c.stored) << c.given;
        EXPECT_LE(amount.total()->decimalPlaces(), 2) << c.given;
    }
}

// Passes doubles through the same setter as decimals, then the two special values, reusing one
// amount so that each call must fully replace the last total.
TEST(TRQAmountTest, DoublesRoundByTheirDecimalDigitsAndNaNStaysNaN) {
    TRQAmount amount;
    amount.setTotal(12.345);  // just below 12.345 in binary; read by its decimal text
    EXPECT_EQ(amount.total()->stringValue(), "12.35");
    amount.setTotal(12.5);
    EXPECT_EQ(amount.total()->stringValue(), "12.5");
    amount.setTotal(platform::Decimal::notANumber());
    // NaN counts as a total that is present, unlike the empty one set next, so it reaches the
    // amount rule and is refused there as invalid, not as missing.
    ASSERT_TRUE(amount.total().has_value());
    EXPECT_TRUE(amount.total()->isNaN());
    amount.setTotal(std::nullopt);
    EXPECT_FALSE(amount.total().has_value());
}

// The identifiers and names are parallel tables, so an index must pick the same brand from both;
// the identifiers are also what the web queries send.
TEST(TRQCardTypeTest, IndexesTheBrandTables) {
    const char* ids[] = {"brevant", "tesmo", "silvane", "orlanda", "varnel", "kestrin"};
    const char* names[] = {"Brevant", "Tesmo", "Silvane", "Orlanda", "Varnel", "Kestrin"};
    for (TRQCardTypeIndex i = 0; i < 6; ++i) {
        const TRQCardType card(i);
        EXPECT_EQ(card.cardType(), i);
        EXPECT_EQ(card.cardIdentifier(), ids[i]);
        EXPECT_EQ(card.cardName(), names[i]);
    }
    // One step past each end, and a value above 32 bits: cut down to 32 bits, 1 << 40 would become
    // 0 and wrongly read as the first brand. Out of range gives empty texts, not an exception.
    for (TRQCardTypeIndex outside : {TRQCardTypeIndex{-1}, TRQCardTypeIndex{6}, TRQCardTypeIndex{1} << 40}) {
        const TRQCardType card(outside);
        EXPECT_EQ(card.cardIdentifier(), "") << outside;
        EXPECT_EQ(card.cardName(), "") << outside;
    }
    // A set keeps the tables' order whatever order the merchant adds them in.
    const std::set<TRQCardType> set{TRQCardType(5), TRQCardType(0), TRQCardType(3), TRQCardType(0)};
    // Four types go in but 0 is given twice, so equality must follow the index for the set to end
    // up with three.
    ASSERT_EQ(set.size(), 3u);
    EXPECT_EQ(set.begin()->cardIdentifier(), "brevant");
    EXPECT_EQ(set.rbegin()->cardIdentifier(), "kestrin");
}

// Valid indexes are 0 to 2; 3 and -1 give an empty identifier, just as with card types.
TEST(TRQCryptogramTest, IndexesTheCryptogramTable) {
    EXPECT_EQ(TRQCryptogram(0).cryptogramIdentifier(), "ICC");
    EXPECT_EQ(TRQCryptogram(1).cryptogramIdentifier(), "UCAF");
    EXPECT_EQ(TRQCryptogram(2).cryptogramIdentifier(), "TAVV");
    EXPECT_EQ(TRQCryptogram(2).cryptogramType(), 2);
    EXPECT_EQ(TRQCryptogram(3).cryptogramIdentifier(), "");
    EXPECT_EQ(TRQCryptogram(-1).cryptogramIdentifier(), "");
}

// Two spellings of a key can name the same field. When both are present the web one, such as
// pairing_token, wins over pairingTransactionId.
TEST(TRQCheckoutResponseTest, TakesWebKeysBeforeExpressKeysAndSkipsNulls) {
    const TRQCheckoutResponse both({{"cartId", "c1"},
                                    {"transactionId", "t1"},
                                    {"checkout_resource_url", "https://w.example/web"},
                                    {"checkoutResourceUrl", "https://w.example/express"},
                                    {"pairing_token", "p-web"},
                                    {"pairingTransactionId", "p-express"},
                                    {"userId", "u1"}},
                                   2);
    EXPECT_EQ(both.cartId, "c1");
    EXPECT_EQ(both.transactionId, "t1");
    EXPECT_EQ(both.checkoutResourceURL, "https://w.example/web");
    EXPECT_EQ(both.pairingTransactionID, "p-web");
    EXPECT_EQ(both.pairingUserID, "u1");
    EXPECT_EQ(both.responseType, 2);

    // A null web key must not block the express one: checkout_resource_url is null here, so the
    // URL comes from checkoutResourceUrl. A null cart id ends up absent, like a transaction id
    // that was never sent.
    const TRQCheckoutResponse express({{"cartId", nullptr},
                                       {"checkout_resource_url", nullptr},
                                       {"checkoutResourceUrl", "https://w.example/express"},
                                       {"pairingTransactionId", "p-express"}},
                                      1);
    EXPECT_FALSE(express.cartId.has_value());
    EXPECT_FALSE(express.transactionId.has_value());
    EXPECT_EQ(express.checkoutResourceURL, "https://w.example/express");
    EXPECT_EQ(express.pairingTransactionID, "p-express");
    EXPECT_FALSE(express.pairingUserID.has_value());
    // Absent fields are printed as "(null)", so the description keeps its full shape however
    // little the response holds.
    EXPECT_EQ(express.description(),
              "Cart ID: (null), Checkout Resource URL: https://w.example/express, Transaction ID: (null), "
              "Response Type: 1, Pairing Transaction ID: p-express, User ID: (null)");
}

// The dictionary may hold values of unexpected types, so construction must cope with them without
// throwing.
TEST(TRQCheckoutResponseTest, OddValuesNeverBreakIt) {
    // A number where a string belongs is kept as its text; a dictionary that
    // is not an object gives an empty response.
    const TRQCheckoutResponse numbers({{"cartId", 42}, {"userId", {{"a", 1}}}}, 3);
    EXPECT_EQ(numbers.cartId, "42");
    // A nested object is kept as its compact JSON text, with no spaces.
    EXPECT_EQ(numbers.pairingUserID, "{\"a\":1}");
    const TRQCheckoutResponse list(nlohmann::json::array({1, 2}), 4);
    EXPECT_FALSE(list.cartId.has_value());
    // The response type comes from the second argument, not from the dictionary, so it survives
    // even when the dictionary is unusable.
    EXPECT_EQ(list.responseType, 4);
    EXPECT_EQ(static_cast<std::int64_t>(TRQCheckoutResponseType::PairingWithCheckout), 4);
}

// Archives a method with all its fields set and reads it back; a field left out of either
// direction would show up as a lost value.
TEST(TRQPaymentMethodTest, DefaultsAndArchiveRoundTrip) {
    const TRQPaymentMethod fresh;
    // A method made without an id gets "101", while its other fields stay absent until they are
    // set.
    EXPECT_EQ(fresh.paymentMethodID(), "101");
    EXPECT_FALSE(fresh.paymentMethodName());
    EXPECT_FALSE(fresh.paymentMethodLogo());
    EXPECT_FALSE(fresh.pairingTransactionID());
    EXPECT_FALSE(fresh.paymentMethodLastFourDigits());

    // A PNG signature and header of a 3 x 2 image.
    const platform::Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D',
                              'R',  0,   0,   0,   3,    0,    0,    0,    2, 8, 6, 0,  0,   0};
    // An id other than the default is used, so that a decoder which forgot to read it could not
    // pass by falling back to "101".
    TRQPaymentMethod method("202");
    method.setPaymentMethodName("Fendrel");
    method.setPaymentMethodLogo(platform::ui::Image::create({3, 2}, 1, "logo", png));
    method.setPairingTransactionID("pt-1");
    method.setPaymentMethodLastFourDigits("\u2022\u2022\u2022\u2022 4242");

    const auto decoded =
        platform::KeyedUnarchiver::unarchivedObject<TRQPaymentMethod>(platform::KeyedArchiver::archivedData(method));
    // Decoding may yield nothing, so this has to hold before the fields are read.
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->paymentMethodID(), "202");
    EXPECT_EQ(decoded->paymentMethodName(), "Fendrel");
    EXPECT_EQ(decoded->pairingTransactionID(), "pt-1");
    EXPECT_EQ(decoded->paymentMethodLastFourDigits(), "\u2022\u2022\u2022\u2022 4242");
    ASSERT_TRUE(decoded->paymentMethodLogo());
    // The logo must come back with the very bytes it was created from, and with its 3 by 2 size.
    EXPECT_EQ(decoded->paymentMethodLogo()->data(), png);
    EXPECT_EQ(decoded->paymentMethodLogo()->size(), (platform::ui::Size{3, 2}));

    // Bytes that are not a complete archive give an empty result instead of an exception or a
    // half-filled method.
    EXPECT_FALSE(platform::KeyedUnarchiver::unarchivedObject<TRQPaymentMethod>(platform::Bytes{'{', 'x'}));
}

}  // namespace
