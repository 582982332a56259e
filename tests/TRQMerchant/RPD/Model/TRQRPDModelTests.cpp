/*
 * Pins how the request models are filled from JSON and written back, and that they keep their own
 * copies of nested models. The models are first converted through their own functions; the last
 * test then drives the fill, write and key-table templates directly on a small record. Sparse
 * forms leave out missing and empty text, while full forms keep the key and write null for a
 * missing value. The pairing block also depends on the configured merchant user id, which its test
 * changes through the fixture.
 */
#include "TRQMerchant/RPD/Model/TRQRPDModel.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TRQMerchant/RPD/Model/TRQRPDAEMDetails.h"
#include "TRQMerchant/RPD/Model/TRQRPDAmount.h"
#include "TRQMerchant/RPD/Model/TRQRPDAuthenticationOptions.h"
#include "TRQMerchant/RPD/Model/TRQRPDPairingIntegration.h"
#include "TRQMerchant/RPD/Model/TRQRPDPaymentCard.h"
#include "TRQMerchant/RPD/Model/TRQRPDTransactionDetails.h"
#include "TRQMerchant/RPD/Model/TRQRPDUserDetail.h"
#include "TRQMerchant/RPD/Model/TRQRPDUserPhoneDetail.h"
#include "tests/TRQMerchant/RPD/TRQRPDMerchantFixture.h"

namespace {

using nlohmann::json;
using Keys = std::vector<std::string>;

class TRQRPDModelTest : public trqtest::TRQRPDMerchantFixture {};

TEST_F(TRQRPDModelTest, KeyListsAreExact) {
    // Lists are compared in order as well as by name, so moving a key fails the test just as
    // renaming it does.
    const struct {
        const char* model;
        Keys actual;
        Keys expected;
    } cases[] = {
        {"user", TRQRPDUserDetail().getArraysOfKeys(), {"firstName", "lastName", "email", "password", "phoneDetails"}},
        {"phone", TRQRPDUserPhoneDetail().getArraysOfKeys(), {"countryCode", "phoneNumber"}},
        {"aem", TRQRPDAEMDetails().getArraysOfKeys(), {"aemPrivacyPolicyVersion", "aemTnCVersion", "aemLocale"}},
        {"transaction", TRQRPDTransactionDetails().getArraysOfKeys(), {"cartId", "amount", "authenticationOptions"}},
        {"amount", TRQRPDAmount().getArraysOfKeys(), {"currency", "total"}},
        {"options",
         TRQRPDAuthenticationOptions().getArraysOfKeys(),
         {"authenticationMethod", "cardEnrollmentMethod", "cavv", "eciFlag", "brevantAssignedId", "paResStatus",
          "scEnrollmentStatus", "signatureVerification", "xid"}},
        {"pairing", TRQRPDPairingIntegration().getArraysOfKeys(), {"userId", "callbackUrl", "checkoutVersion"}},
        {"card",
         TRQRPDPaymentCard().getArraysOfKeys(),
         {"accountNumber", "expiryMonth", "expiryYear", "securityCode", "postalCode", "country", "cardholderName"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.actual, c.expected) << c.model;
    }
}

// Each model filled from a dictionary and written back, against the JSON the
// wallet expects: absent, null and present told apart.
TEST_F(TRQRPDModelTest, DictionaryFormsOfFilledModels) {
    // Sparse and full models differ on the same kind of input: a user with a null last name and an
    // empty email writes only firstName, while a phone filled from an empty object writes both of
    // its keys as null. An amount accepts numeric text, so "7.25" becomes 7.25, but "seven" is
    // dropped. In this JSON library a braced list of pairs that start with a string becomes an
    // object, so real lists need json::array.
    const struct {
        const char* name;
        // One function per row lets a single table cover unrelated model types, since only their
        // JSON is compared.
        std::function<json(const json&)> roundTrip;
        // A null input stands for no dictionary: the user then writes an empty object, while the
        // transaction still writes its amount.
        json input;
        // A null here means that the model has no form at all, as with a pairing block without a
        // user id, which is different from an empty object.
        json expected;
    } cases[] = {
        {"user without phone has no phoneDetails",
         [](const json& d) { return TRQRPDUserDetail::initWithDictionary(d)->dictionaryRepresentation(); },
         {{"firstName", "Ada"}, {"lastName", nullptr}, {"email", ""}},
         {{"firstName", "Ada"}}},
        {"phone without number is written with null",
         [](const json& d) { return TRQRPDUserDetail::initWithDictionary(d)->dictionaryRepresentation(); },
         {{"phoneDetails", {{"countryCode", "+1"}}}},
         {{"phoneDetails", {{"countryCode", "+1"}, {"phoneNumber", nullptr}}}}},
        {"empty user",
         [](const json& d) { return TRQRPDUserDetail::initWithDictionary(d)->dictionaryRepresentation(); }, nullptr,
         json::object()},
        {"phone is full",
         [](const json& d) { return TRQRPDUserPhoneDetail::initWithDictionary(d)->dictionaryRepresentation(); },
         json::object(),
         {{"countryCode", nullptr}, {"phoneNumber", nullptr}}},
        {"aem is sparse",
         [](const json& d) { return TRQRPDAEMDetails::initWithDictionary(d)->dictionaryRepresentation(); },
         {{"aemTnCVersion", "3"}, {"aemLocale", nullptr}, {"other", 1}},
         {{"aemTnCVersion", "3"}}},
        {"amount total stays a number",
         [](const json& d) { return TRQRPDAmount::initWithDictionary(d)->dictionaryRepresentation(); },
         {{"currency", "USD"}, {"total", 12.5}},
         {{"currency", "USD"}, {"total", 12.5}}},
        {"whole amount is an integer",
         [](const json& d) { return TRQRPDAmount::initWithDictionary(d)->dictionaryRepresentation(); },
         {{"total", 10}},
         {{"total", 10}}},
        {"amount total from text",
         [](const json& d) { return TRQRPDAmount::initWithDictionary(d)->dictionaryRepresentation(); },
         {{"total", "7.25"}},
         {{"total", 7.25}}},
        {"amount total that is no number",
         [](const json& d) { return TRQRPDAmount::initWithDictionary(d)->dictionaryRepresentation(); },
         {{"total", "seven"}, {"currency", nullptr}},
         json::object()},
        {"filled pairing gets no defaults",
         [](const json& d) { return TRQRPDPairingIntegration::initWithDictionary(d)->dictionaryRepresentation(); },
         {{"userId", "u-1"}},
         {{"userId", "u-1"}, {"callbackUrl", nullptr}, {"checkoutVersion", nullptr}}},
        {"pairing without user id has no form",
         [](const json& d) { return TRQRPDPairingIntegration::initWithDictionary(d)->dictionaryRepresentation(); },
         {{"callbackUrl", "x"}, {"checkoutVersion", "v7"}},
         nullptr},
        {"transaction filled from nothing gets an empty amount",
         [](const json& d) { return TRQRPDTransactionDetails::initWithDictionary(d)->dictionaryRepresentation(); },
         nullptr,
         {{"amount", json::object()}}},
        {"transaction with options",
         [](const json& d) { return TRQRPDTransactionDetails::initWithDictionary(d)->dictionaryRepresentation(); },
         {{"cartId", "cart"},
          {"amount", {{"currency", "EUR"}, {"total", 3}}},
          {"authenticationOptions", {{"cavv", "AAA"}}}},
         {{"cartId", "cart"},
          {"amount", {{"currency", "EUR"}, {"total", 3}}},
          {"authenticationOptions", {{"cavv", "AAA"}}}}},
        {"card is sparse",
         [](const json& d) { return TRQRPDPaymentCard::initWithDictionary(d)->dictionaryRepresentation(); },
         {{"accountNumber", "4111111111111111"}, {"securityCode", nullptr}, {"expiryMonth", "01"}},
         {{"accountNumber", "4111111111111111"}, {"expiryMonth", "01"}}},
        // Wrong types: numbers and flags read as their text, lists and
        // objects are dropped, a nested value that is no object gives an
        // empty model.
        {"wrong types",
         [](const json& d) { return TRQRPDUserDetail::initWithDictionary(d)->dictionaryRepresentation(); },
         {{"firstName", 5},
          {"lastName", json::array({1})},
          {"email", {{"a", 1}}},
          {"password", true},
          {"phoneDetails", "+1 555"}},
         {{"firstName", "5"},
          {"password", "true"},
          {"phoneDetails", {{"countryCode", nullptr}, {"phoneNumber", nullptr}}}}},
        {"not a dictionary at all",
         [](const json& d) { return TRQRPDAEMDetails::initWithDictionary(d)->dictionaryRepresentation(); },
         json::array({"aemTnCVersion", "3"}), json::object()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.roundTrip(c.input), c.expected) << c.name;
    }
}

TEST_F(TRQRPDModelTest, PlainTransactionDetailsWriteAnEmptyAmountAndNoOptions) {
    TRQRPDTransactionDetails details;
    details.cartId = "cart-1";
    // The amount is written even when nothing was set, as an empty object, whereas missing options
    // leave no key behind.
    EXPECT_EQ(details.dictionaryRepresentation(), json({{"cartId", "cart-1"}, {"amount", json::object()}}));
}

TEST_F(TRQRPDModelTest, TransactionDetailsNeverShareTheCallersModels) {
    auto amount = std::make_shared<TRQRPDAmount>();
    amount->currency = "USD";
    // Built from text, the decimal must come out as the JSON number 19.99 and not as a string.
    amount->total = platform::Decimal::fromString("19.99");
    auto options = std::make_shared<TRQRPDAuthenticationOptions>();
    options->xid = "x-1";

    TRQRPDTransactionDetails details;
    details.setAmount(amount);
    details.setAuthenticationOptions(options);
    // Changes the caller's objects after the hand-over; the checks below fail if the setters kept
    // the pointers instead of copies.
    amount->currency = "EUR";
    options->xid = "x-2";

    EXPECT_EQ(details.amount()->currency, "USD");
    EXPECT_EQ(details.authenticationOptions()->xid, "x-1");
    // The cart id was never set, so its key is absent and not null.
    EXPECT_EQ(details.dictionaryRepresentation(),
              json({{"amount", {{"currency", "USD"}, {"total", 19.99}}}, {"authenticationOptions", {{"xid", "x-1"}}}}));

    // Nothing gives empty models, never absent ones.
    details.setAmount(std::shared_ptr<const TRQRPDAmount>());
    // A JSON value that is not an object counts as nothing here, so it replaces the earlier
    // options with an empty model.
    details.setAuthenticationOptions(json("not a dictionary"));
    ASSERT_TRUE(details.amount());
    ASSERT_TRUE(details.authenticationOptions());
    // The options model exists but is empty, and it is left out of the JSON, while the equally
    // empty amount stays.
    EXPECT_EQ(details.dictionaryRepresentation(), json({{"amount", json::object()}}));
}

TEST_F(TRQRPDModelTest, PlainPairingBlockTakesTheConfiguredMerchantUserId) {
    // A block that was not filled from a dictionary supplies its own defaults, an empty callback
    // and v7. One filled with just a user id has null for both, as the table above shows.
    EXPECT_EQ(TRQRPDPairingIntegration().dictionaryRepresentation(),
              json({{"userId", "merchant-user"}, {"callbackUrl", ""}, {"checkoutVersion", "v7"}}));
    // The description is the same JSON in compact form, with its keys in alphabetical order.
    EXPECT_EQ(TRQRPDPairingIntegration().description(),
              R"({"callbackUrl":"","checkoutVersion":"v7","userId":"merchant-user"})");

    // The user id is required: without one the whole block becomes null instead of being written
    // with a gap.
    setMerchantUserId(std::nullopt);
    EXPECT_TRUE(TRQRPDPairingIntegration().dictionaryRepresentation().is_null());
    // An empty user id is treated like a missing one.
    setMerchantUserId("");
    EXPECT_TRUE(TRQRPDPairingIntegration().dictionaryRepresentation().is_null());
}

TEST_F(TRQRPDModelTest, UserDetailKeepsItsOwnPhone) {
    auto phone = std::make_shared<TRQRPDUserPhoneDetail>();
    phone->countryCode = "+44";
    phone->phoneNumber = "7700 900123";
    TRQRPDUserDetail user;
    user.email = "ada@example.com";
    user.setPhoneDetails(phone);
    // The setter has already taken its copy, so this change must not reach the user.
    phone->phoneNumber = "changed";
    ASSERT_TRUE(user.phoneDetails());
    EXPECT_EQ(user.phoneDetails()->phoneNumber, "7700 900123");

    auto copy = user.copy();
    // The copy has to be deep: a shared phone model would let this line change the original user's
    // number.
    copy->phoneDetails()->phoneNumber = "000";
    copy->email = "other@example.com";
    EXPECT_EQ(user.phoneDetails()->phoneNumber, "7700 900123");
    EXPECT_EQ(user.email, "ada@example.com");

    // A null value removes the phone, unlike the transaction's setters, which put an empty model
    // in place of nothing.
    user.setPhoneDetails(json());
    EXPECT_FALSE(user.phoneDetails());
    EXPECT_FALSE(user.dictionaryRepresentation().contains("phoneDetails"));
}

TEST_F(TRQRPDModelTest, FilledFlagsAndNestedModelsFollowTheAbsenceRule) {
    // A generic table over a small record, to see the two absence rules and
    // the two forms side by side.
    struct Record {
        // Both fields start with values that clearing would change, so a skipped field can be told
        // from a cleared one.
        std::optional<std::string> text = "kept";
        bool flag = true;
    };
    // Each entry ties a JSON key to a member of the record; the same table serves for filling and
    // for writing.
    const TRQRPDKeyTable<Record> table{trqrpdmodel::text<Record>("text", &Record::text),
                                       trqrpdmodel::flag<Record>("flag", &Record::flag)};

    Record cleared;
    // The text is null and the flag's key is missing, and both count as absent: the text becomes
    // empty and the flag false.
    trqrpdmodel::fill(cleared, json({{"text", nullptr}}), table, TRQRPDAbsentValue::Clears);
    EXPECT_FALSE(cleared.text);
    EXPECT_FALSE(cleared.flag);

    Record skipped;
    // The same input under the other rule leaves both fields at their starting values, so an
    // explicit null does not overwrite either.
    trqrpdmodel::fill(skipped, json({{"text", nullptr}}), table, TRQRPDAbsentValue::Skips);
    EXPECT_EQ(skipped.text, "kept");
    EXPECT_TRUE(skipped.flag);

    Record flags;
    // Starts from true, so the false result shows that the number 0 was read and not ignored.
    trqrpdmodel::fill(flags, json({{"flag", 0}}), table);
    EXPECT_FALSE(flags.flag);
    // Any doubt about non-zero numbers is settled by 2, which has to turn the flag on again just
    // as 1 would.
    trqrpdmodel::fill(flags, json({{"flag", 2}}), table);
    EXPECT_TRUE(flags.flag);
    // Text is not read as a yes: it turns a flag that was true back to false.
    trqrpdmodel::fill(flags, json({{"flag", "yes"}}), table);
    EXPECT_FALSE(flags.flag);

    // The full form keeps the missing text as null. A false flag is a value and not an absence, so
    // the sparse form below writes it too.
    EXPECT_EQ(trqrpdmodel::write(cleared, table, TRQRPDDictionaryForm::Full),
              json({{"text", nullptr}, {"flag", false}}));
    EXPECT_EQ(trqrpdmodel::write(cleared, table, TRQRPDDictionaryForm::Sparse), json({{"flag", false}}));
    // Empty text separates the two forms once more: the full form writes it as it is, the sparse
    // form drops it like a missing one.
    cleared.text = "";
    EXPECT_EQ(trqrpdmodel::write(cleared, table, TRQRPDDictionaryForm::Full), json({{"text", ""}, {"flag", false}}));
    EXPECT_EQ(trqrpdmodel::write(cleared, table, TRQRPDDictionaryForm::Sparse), json({{"flag", false}}));
}

}  // namespace
