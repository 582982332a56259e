/*
 * Checks the checkout request: the defaults it takes on creation, the rules that validate it and
 * the URL queries built from it. The fixture installs known texts and a known configuration first,
 * because a request reads its merchant fields from the SDK context when it is constructed.
 * Validators return a bool and fill an optional error, whose domain, code and text are compared
 * exactly, so both the failing rule and the order of the rules are pinned. The queries then show
 * the cleaned-up form of the same fields, while the request itself keeps what the merchant gave.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TRQMerchant/Checkout/Models/TRQCheckoutRequest.h"
#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQConstants.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Locale.h"
#include "tests/TRQMerchant/TRQTextsFixture.h"

namespace {

constexpr const char* kTransaction = TRQMerchantSDKTransactionErrorDomain;
constexpr const char* kInitialization = TRQMerchantSDKInitializationErrorDomain;

// Known texts, and a configuration in the SDK context put back afterwards.
class TRQCheckoutRequestTest : public trqtest::TRQTextsFixture {
protected:
    // The short texts make each expected description readable: the %@ is filled with the field's
    // name, so a missing cart id reads "missing(cartId), nil". The old configuration is saved in
    // the initializer list, before the body replaces it.
    TRQCheckoutRequestTest()
        : TRQTextsFixture({{"sdk_err_invalid_value_provided", "invalid(%@)"},
                           {"sdk_err_null_value_is_not_expected", "null(%@)"},
                           {"sdk_err_mandatory_parameter_missing", "missing(%@)"},
                           {"sdk_err_nil_parameter", "nil"},
                           {"sdk_err_exponent_too_large", "too-many-places"},
                           {"sdk_err_currency_code", "three-letters"}},
                          nlohmann::json::object()),
          previous_(TRQMerchantSDKContext::context().configuration()) {
        auto configuration = std::make_shared<TRQConfiguration>();
        configuration->setLocale(platform::Locale("en_GB"));
        configuration->setMerchantName("Shop");
        configuration->setMerchantUserId("merchant-user");
        configuration->setMerchantCountryCode("GB");
        TRQMerchantSDKContext::context().setConfiguration(configuration);
    }
    // Runs even when a test has set the configuration to null, so later tests see the one that was
    // there before.
    ~TRQCheckoutRequestTest() override { TRQMerchantSDKContext::context().setConfiguration(previous_); }

    // A request that passes every rule.
    static std::shared_ptr<TRQCheckoutRequest> validRequest() {
        // Must run after the configuration is installed, since the merchant name and user id are
        // never set here and come from it. The blanks and lower case in " usd " and " cart-1 " are
        // deliberate input: validation accepts them and the queries turn them into "USD" and
        // "cart-1".
        auto request = std::make_shared<TRQCheckoutRequest>();
        request->amount = std::make_shared<TRQAmount>();
        request->amount->setTotal(platform::Decimal::fromString("10.5"));
        request->amount->setCurrencyCode(" usd ");
        // Given as 1 then 0, yet the queries list brevant before tesmo, because the set orders the
        // types by index.
        request->allowedCardTypes = std::set<TRQCardType>{TRQCardType(1), TRQCardType(0)};
        request->cartId = " cart-1 ";
        request->checkoutId = "checkout-1";
        return request;
    }

    // Holds the configuration found at construction, which may be null; the destructor hands it
    // back as it was.
    std::shared_ptr<TRQConfiguration> previous_;
};

// The three parts of an error a validator must report. The domain matters as much as the code,
// since 10002 occurs in both the transaction and the initialization domain.
struct Expected {
    const char* domain;
    std::int64_t code;
    std::string description;
};

// The presence check comes first because the lines after it dereference the error. A fatal failure
// leaves only this helper, not the calling test, so a table goes on to its next case; the label
// tells which case failed.
void expectError(const std::optional<platform::Error>& error, const Expected& expected, const std::string& label) {
    ASSERT_TRUE(error.has_value()) << label;
    EXPECT_EQ(error->domain(), expected.domain) << label;
    EXPECT_EQ(error->code(), expected.code) << label;
    EXPECT_EQ(error->localizedDescription(), expected.description) << label;
}

TEST_F(TRQCheckoutRequestTest, CreationFillsDefaultsFromTheConfiguration) {
    // The clock is fixed while this scope lasts, so the time stamp can be compared with an exact
    // value, including its quarter of a second.
    platform::ScopedClock clock(
        std::make_shared<platform::ManualClock>(platform::Date::fromTimeIntervalSince1970(1700000000.25)));
    const TRQCheckoutRequest request;
    EXPECT_EQ(request.merchantUserId, "merchant-user");
    EXPECT_EQ(request.payToName, "Shop");
    EXPECT_DOUBLE_EQ(request.timeStamp, 1700000000.25);
    EXPECT_EQ(request.shippingProfileId, "default");
    EXPECT_EQ(request.merchantLocale, "en-GB");
    EXPECT_EQ(request.merchantCountryCode, "GB");
    EXPECT_TRUE(request.suppress3DS);
    EXPECT_FALSE(request.isShippingRequired);
    EXPECT_FALSE(request.walletProviderId);
    EXPECT_FALSE(request.cryptoFormat);
    EXPECT_FALSE(request.amount);
    EXPECT_FALSE(request.allowedCardTypes);

    // Without a configuration the merchant fields stay empty instead of failing, while the
    // shipping profile keeps "default" because that value does not depend on the configuration.
    TRQMerchantSDKContext::context().setConfiguration(nullptr);
    const TRQCheckoutRequest bare;
    EXPECT_FALSE(bare.merchantUserId);
    EXPECT_FALSE(bare.payToName);
    EXPECT_FALSE(bare.merchantLocale);
    EXPECT_FALSE(bare.merchantCountryCode);
    EXPECT_EQ(bare.shippingProfileId, "default");
}

// Each rule broken together with every later one: the first reported is
// always the earliest broken, in the order the checks run.
TEST_F(TRQCheckoutRequestTest, PaymentDataReportsTheFirstFailingFieldInOrder) {
    // Pairs a change that breaks one rule with the error that rule reports when it is the first to
    // fail.
    struct Breaker {
        std::function<void(TRQCheckoutRequest&)> breakIt;
        Expected expected;
    };
    // The order of this table must match the order of the checks. The first entry clears the total
    // but keeps the amount object, since the second entry, applied to the same request, still goes
    // through that pointer.
    const std::vector<Breaker> breakers = {
        {[](TRQCheckoutRequest& r) { r.amount->setTotal(std::nullopt); },
         {kTransaction, 10000, "missing(amount), nil"}},
        {[](TRQCheckoutRequest& r) { r.amount->setCurrencyCode(std::nullopt); },
         {kTransaction, 10000, "missing(currencyCode), nil"}},
        {[](TRQCheckoutRequest& r) { r.allowedCardTypes = std::set<TRQCardType>{}; },
         {kTransaction, 10002, "invalid(allowedNetworkTypes)"}},
        {[](TRQCheckoutRequest& r) { r.timeStamp = 0; }, {kTransaction, 10002, "invalid(timeStamp)"}},
        {[](TRQCheckoutRequest& r) { r.cartId = "  \n "; }, {kTransaction, 10000, "missing(cartId), nil"}},
        {[](TRQCheckoutRequest& r) { r.payToName.reset(); },
         {kInitialization, 10002, "invalid(payToName)null(payToName)"}},
        {[](TRQCheckoutRequest& r) { r.extentionPoint = nlohmann::json::array({1}); },
         {kTransaction, 10002, "invalid(shippingLocationProfiles)"}},
        {[](TRQCheckoutRequest& r) { r.checkoutId.reset(); },
         {kInitialization, 10002, "invalid(checkoutId)null(checkoutId)"}},
    };
    const auto intact = validRequest();
    // Proves the starting request passes all the rules, so that a later failure can only come from
    // the breakers.
    ASSERT_TRUE(intact->isValidPaymentData(nullptr));
    // For example, the round with first = 2 leaves total and currency intact but breaks entries 2
    // to 7, and must report "invalid(allowedNetworkTypes)". If two checks changed places, the
    // round for the earlier entry would report the other's error.
    for (std::size_t first = 0; first < breakers.size(); ++first) {
        auto request = validRequest();
        for (std::size_t i = first; i < breakers.size(); ++i) {
            breakers[i].breakIt(*request);
        }
        std::optional<platform::Error> error;
        EXPECT_FALSE(request->isValidPaymentData(&error));
        expectError(error, breakers[first].expected, "rule " + std::to_string(first));
        // Callers may pass null when they need only the verdict; the answer must be the same and
        // nothing may be written.
        EXPECT_FALSE(request->isValidPaymentData(nullptr)) << "without an error place, rule " << first;
    }
}

// Calls the static rules one at a time, which reaches inputs that a whole request could not carry
// or would hide behind an earlier failure.
TEST_F(TRQCheckoutRequestTest, SingleRules) {
    struct Case {
        std::string label;
        // Takes the place for the error, so cases for rules with different arguments fit in one
        // table.
        std::function<bool(std::optional<platform::Error>*)> rule;
        std::optional<Expected> expected;  // nothing: valid
    };
    using D = platform::Decimal;
    // The edges are narrow: zero is a valid total but -0.01 is not, and a time stamp fails only at
    // zero, so -1.5 passes. Three places need a bare Decimal, because TRQAmount would round 1.234
    // up to 1.24 before any check. For currency codes, "US" and "U SD" add the three-letter hint,
    // while "USD" followed by a line break gives the plain message.
    const std::vector<Case> cases = {
        {"zero total", [](auto e) { return TRQCheckoutRequest::isValidAmount(D(), e); }, std::nullopt},
        {"negative total", [](auto e) { return TRQCheckoutRequest::isValidAmount(D::fromString("-0.01"), e); },
         Expected{kTransaction, 10002, "invalid(amount)"}},
        {"NaN total", [](auto e) { return TRQCheckoutRequest::isValidAmount(D::notANumber(), e); },
         Expected{kTransaction, 10002, "invalid(amount)"}},
        {"three places", [](auto e) { return TRQCheckoutRequest::isValidAmount(D::fromString("1.234"), e); },
         Expected{kTransaction, 10002, "invalid(amount), too-many-places"}},
        {"two places", [](auto e) { return TRQCheckoutRequest::isValidAmount(D::fromString("1.23"), e); },
         std::nullopt},
        {"lower-case code", [](auto e) { return TRQCheckoutRequest::isValidCurrencyCode("eur", e); }, std::nullopt},
        {"blank inside code", [](auto e) { return TRQCheckoutRequest::isValidCurrencyCode("U SD", e); },
         Expected{kTransaction, 10002, "invalid(currencyCode), three-letters"}},
        {"code with line break", [](auto e) { return TRQCheckoutRequest::isValidCurrencyCode("USD\n", e); },
         Expected{kTransaction, 10002, "invalid(currencyCode)"}},
        {"two-letter code", [](auto e) { return TRQCheckoutRequest::isValidCurrencyCode("US", e); },
         Expected{kTransaction, 10002, "invalid(currencyCode), three-letters"}},
        {"absent networks", [](auto e) { return TRQCheckoutRequest::isValidNetworks(std::nullopt, e); },
         Expected{kTransaction, 10000, "missing(allowedNetworkTypes), nil"}},
        {"non-zero stamp", [](auto e) { return TRQCheckoutRequest::isValidTimeStamp(-1.5, e); }, std::nullopt},
        {"absent cart id", [](auto e) { return TRQCheckoutRequest::isValidCartId(std::nullopt, e); },
         Expected{kTransaction, 10000, "missing(cartId), nil"}},
        {"blank checkout id", [](auto e) { return TRQCheckoutRequest::isValidStringValue(" \t", "checkoutId", e); },
         Expected{kInitialization, 10002, "invalid(checkoutId)"}},
        {"absent extension point", [](auto e) { return TRQCheckoutRequest::isValidExtensionPoint(std::nullopt, e); },
         std::nullopt},
        {"object extension point",
         [](auto e) {
             // The double braces build an object, {"a":1}, which is accepted like an absent value;
             // the array used in the ordered test above and the plain string below are refused.
             return TRQCheckoutRequest::isValidExtensionPoint(nlohmann::json{{"a", 1}}, e);
         },
         std::nullopt},
        {"string extension point",
         [](auto e) { return TRQCheckoutRequest::isValidExtensionPoint(nlohmann::json("x"), e); },
         Expected{kTransaction, 10002, "invalid(shippingLocationProfiles)"}},
        {"blank token", [](auto e) { return TRQCheckoutRequest::isValidToken(" ", e); },
         Expected{kTransaction, 10002, "invalid(transactionRequestToken)"}},
        {"absent shipping profile",
         [](auto e) { return TRQCheckoutRequest::isValidShippingProfileId(std::nullopt, e); },
         Expected{kTransaction, 10002, "invalid(shippingProfileId)"}},
        {"absent callback", [](auto e) { return TRQCheckoutRequest::isValidCallBackURL(std::nullopt, e); },
         Expected{kTransaction, 10000, "missing(callBackUrl), nil"}},
    };
    for (const auto& c : cases) {
        std::optional<platform::Error> error;
        const bool valid = c.rule(&error);
        EXPECT_EQ(valid, !c.expected.has_value()) << c.label;
        if (c.expected) {
            expectError(error, *c.expected, c.label);
        } else {
            // A rule that passes must leave the error place empty, since a caller may look at the
            // error and not at the returned bool.
            EXPECT_FALSE(error.has_value()) << c.label;
        }
    }
}

// Each type number selects its own set of required fields. Here 1001 needs the amount but not the
// user, 1003 needs both, 1002 needs the checkout id and the user but no amount, and 1005 needs the
// user; the unlisted number 7 passes even with the amount gone.
TEST_F(TRQCheckoutRequestTest, WebCheckoutTypesCheckTheirOwnFields) {
    struct Case {
        std::int64_t type;
        std::function<void(TRQCheckoutRequest&)> change;
        std::optional<Expected> expected;
    };
    const auto noChange = [](TRQCheckoutRequest&) {};
    const auto dropUser = [](TRQCheckoutRequest& r) { r.merchantUserId.reset(); };
    const auto dropAmount = [](TRQCheckoutRequest& r) { r.amount.reset(); };
    // Missing values are worded differently by rule: the user id goes through the string rule,
    // giving the initialization domain and a doubled text, while the amount gives the transaction
    // domain and code 10000.
    const Expected userMissing{kInitialization, 10002, "invalid(userId)null(userId)"};
    const Expected amountMissing{kTransaction, 10000, "missing(amount), nil"};
    const std::vector<Case> cases = {
        {1001, noChange, std::nullopt},
        {1001, dropUser, std::nullopt},
        {1001, dropAmount, amountMissing},
        {1003, noChange, std::nullopt},
        {1003, dropUser, userMissing},
        {1003,
         [](TRQCheckoutRequest& r) {
             // Both fields are dropped to fix the order for type 1003: the amount is checked
             // before the user, so only the amount is reported.
             r.amount.reset();
             r.merchantUserId.reset();
         },
         amountMissing},
        {1002, dropAmount, std::nullopt},
        {1002, dropUser, userMissing},
        {1002,
         [](TRQCheckoutRequest& r) {
             // An empty id yields just "invalid(checkoutId)"; the "null(...)" part is added only
             // for an absent value. With the user dropped too, this also shows that the checkout
             // id is checked first.
             r.checkoutId = "";
             r.merchantUserId.reset();
         },
         Expected{kInitialization, 10002, "invalid(checkoutId)"}},
        {1004, dropAmount, std::nullopt},
        {1005, dropUser, userMissing},
        {7, dropAmount, std::nullopt},
    };
    for (const auto& c : cases) {
        // A fresh request per case, because each change alters it in place.
        auto request = validRequest();
        c.change(*request);
        std::optional<platform::Error> error;
        const std::string label = "type " + std::to_string(c.type);
        EXPECT_EQ(request->isValidWebCheckoutDataForCheckoutType(c.type, &error), !c.expected.has_value()) << label;
        if (c.expected) {
            expectError(error, *c.expected, label);
        }
    }
}

TEST_F(TRQCheckoutRequestTest, QueriesOfEachWebCheckoutType) {
    auto request = validRequest();
    // The query carries the opposite flag: shipping required gives suppressShippingAddress
    // "false", and the second query below gives "true" once shipping is not required.
    request->isShippingRequired = true;
    const nlohmann::json checkout = request->requestAppToWebCheckoutURLQuery();
    // Whole objects are compared, so an extra key fails as surely as a missing one;
    // walletProviderId is unset and therefore not in the list. Flags and the amount travel as
    // strings, and the key "supress3DS" must keep exactly this spelling.
    EXPECT_EQ(checkout, (nlohmann::json{{"amount", "10.5"},
                                        {"currency", "USD"},
                                        {"cartId", "cart-1"},
                                        {"allowedCardTypes", nlohmann::json::array({"brevant", "tesmo"})},
                                        {"suppressShippingAddress", "false"},
                                        {"checkoutId", "checkout-1"},
                                        {"locale", "en-GB"},
                                        {"supress3DS", "true"},
                                        {"merchantCountryCode", "GB"},
                                        {"merchantName", "Shop"}}));

    request->isShippingRequired = false;
    request->suppress3DS = false;
    request->walletProviderId = "Other Wallet";
    // Clearing optional fields must remove their keys from the query, not send them as null or
    // empty.
    request->merchantCountryCode.reset();
    request->payToName.reset();
    const nlohmann::json other = request->requestAppToWebCheckoutURLQuery();
    EXPECT_EQ(other["suppressShippingAddress"], "true");
    EXPECT_EQ(other["supress3DS"], "false");
    EXPECT_EQ(other["walletProviderId"], "Other Wallet");
    EXPECT_FALSE(other.contains("merchantCountryCode"));
    EXPECT_FALSE(other.contains("merchantName"));

    const nlohmann::json pairing = request->requestAppToWebPairingCheckoutURLQuery();
    // Pairing adds requestPairing and userId, and leaves out the 3DS flag, the merchant name and
    // the country, which the plain checkout query can carry.
    EXPECT_EQ(pairing, (nlohmann::json{{"amount", "10.5"},
                                       {"currency", "USD"},
                                       {"cartId", "cart-1"},
                                       {"allowedCardTypes", nlohmann::json::array({"brevant", "tesmo"})},
                                       {"suppressShippingAddress", "true"},
                                       {"checkoutId", "checkout-1"},
                                       {"locale", "en-GB"},
                                       {"requestPairing", "true"},
                                       {"userId", "merchant-user"},
                                       {"walletProviderId", "Other Wallet"}}));

    // Pairing alone involves no purchase, so amount, cart and card types stay out although the
    // request has them.
    EXPECT_EQ(request->requestAppToWebPairingOnlyURLQuery(),
              (nlohmann::json{{"checkoutId", "checkout-1"}, {"userId", "merchant-user"}}));

    // Validation leaves the request as it was.
    const auto before = request->requestAppToWebCheckoutURLQuery();
    // The verdict is ignored on purpose; what counts is that checking a padded cart id does not
    // trim the stored one, which still has its blanks afterwards.
    request->isValidWebCheckoutDataForCheckoutType(1001, nullptr);
    EXPECT_EQ(request->requestAppToWebCheckoutURLQuery(), before);
    EXPECT_EQ(request->cartId, " cart-1 ");
}

// The format is derived only when setCryptoformat is called. With no cryptogram types it stays
// empty; with types 0 and 2 the last one wins, and index 2 has the identifier TAVV.
TEST_F(TRQCheckoutRequestTest, CryptoFormatIsTheLastCryptogramType) {
    TRQCheckoutRequest request;
    request.setCryptoformat();
    EXPECT_FALSE(request.getCryptoformat());
    request.cryptogramTypes = {TRQCryptogram(0), TRQCryptogram(2)};
    request.setCryptoformat();
    ASSERT_TRUE(request.getCryptoformat());
    EXPECT_EQ(request.getCryptoformat()->cryptogramIdentifier(), "TAVV");
}

}  // namespace
