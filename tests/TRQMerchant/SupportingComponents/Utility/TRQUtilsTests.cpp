/*
 * Pins what the utility functions answer: error domains and codes, texts looked up by key, checked
 * strings, decoded JSON, URL query values and the formatted date. Most tests walk a table of
 * cases, and many name the failing row with SCOPED_TRACE. The library bundle, the locale provider
 * and the clock are shared by the whole process, so a test that swaps one puts the earlier one
 * back. Tests of texts run in a fixture, either with the real resource bundle or with small
 * made-up tables whose values show where a text came from.
 */
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"

#include <string>

#include <gtest/gtest.h>

#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRVCore/Internationalization/TRVLocaleProvider.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Regex.h"
#include "tests/TRQMerchant/TRQTextsFixture.h"
#include "tests/support/SandboxFixture.h"
#include "tests/support/TempDirectory.h"

namespace {

using Error = platform::Error;

// The expected domains and codes are written out as literals, so changing a constant or
// renumbering the enum fails here even if the library stays consistent with itself.
TEST(TRQErrorDomainsTest, DomainsAndCodesAreTheLibrarysOwn) {
    struct Case {
        const char* domain;
        const char* expected;
    };
    for (const Case& c : {Case{TRQMerchantSDKInitializationErrorDomain, "com.fendrel.trqmerchant.SDKInitialization"},
                          Case{TRQMerchantSDKTransactionErrorDomain, "com.fendrel.trqmerchant.transaction"},
                          Case{TRQMerchantSDKTransactionCancelDomain, "com.fendrel.trqmerchant.transactionCancelled"},
                          Case{TRQMerchantSDKPaymentMethodErrorDomain, "com.fendrel.trqmerchant.paymentmethod"},
                          Case{TRQMerchantSDKLegalContentErrorDomain, "com.fendrel.trqmerchant.legalContent"},
                          Case{TRQMerchantErrorDomain, "com.fendrel.trqmerchant.exception"},
                          Case{TRQRPDServiceErrorDomain, "com.fendrel.trqmerchant.rpd.service"},
                          Case{kTRQSVGErrorDomain, "com.fendrel.trqmerchant.svgrendering"}}) {
        EXPECT_STREQ(c.domain, c.expected);
    }
    EXPECT_EQ(toCode(TRQErrorCode::MandatoryValueMissing), 10000);
    EXPECT_EQ(toCode(TRQErrorCode::InvalidValue), 10002);
    EXPECT_EQ(toCode(TRQErrorCode::ThreeDSBackAction), 10003);
    EXPECT_EQ(toCode(TRQErrorCode::ConvertedFoundationInvalidValue), 10004);
    EXPECT_EQ(toCode(TRQErrorCode::GeneralFailure), 10005);
    EXPECT_EQ(toCode(TRQErrorCode::NetworkNotReachable), 10006);
    EXPECT_EQ(toCode(TRQErrorCode::CheckoutFailed), 10009);
    EXPECT_EQ(toCode(TRQErrorCode::WebCheckoutCancelled), 10012);
    EXPECT_EQ(toCode(TRQErrorCode::AddPaymentMethodNotCompleted), 10013);
    EXPECT_EQ(toCode(TRQErrorCode::InitializationStarted), 10014);
    EXPECT_EQ(toCode(TRQErrorCode::LegalContentFetchFailed), 10015);
}

// The fixed errors with the library's real texts: every key has an English
// text in the resource bundle, so no merchant ever sees a bare key.
class TRQErrorTableTest : public testsupport::SandboxTest {
protected:
    // The earlier bundle is remembered before it is replaced, and the new provider is made after
    // the switch, so that it finds the real resource bundle in place.
    TRQErrorTableTest() : previous_(platform::Bundle::libraryBundle()) {
        platform::Bundle::setLibraryBundle(platform::Bundle::atPath(testsupport::resourceBundlePath()));
        previousProvider_ = TRQMerchantSDKContext::context().localeProvider();
        TRQMerchantSDKContext::context().setLocaleProvider(std::make_shared<TRVLocaleProvider>());
    }
    ~TRQErrorTableTest() override {
        TRQMerchantSDKContext::context().setLocaleProvider(previousProvider_);
        platform::Bundle::setLibraryBundle(previous_);
    }

    std::shared_ptr<platform::Bundle> previous_;
    std::shared_ptr<TRVLocaleProvider> previousProvider_;
};

// Domain, code and text key together identify an entry. kFeatureToggleOff and
// kPaymentMethodFeatureToggleOff share code 10005 and the same key, and differ by domain alone.
TEST_F(TRQErrorTableTest, EveryFixedErrorCarriesItsDomainCodeAndEnglishText) {
    struct Case {
        TRQErrorEntry entry;
        const char* domain;
        std::int64_t code;
        const char* key;
    };
    const Case cases[] = {
        {TRQErrors::kNotInitialized, TRQMerchantSDKInitializationErrorDomain, 10005, "trq_not_initialized"},
        {TRQErrors::kInternalFailure, TRQMerchantSDKInitializationErrorDomain, 10005, "sdk_err_internal_failure"},
        {TRQErrors::kInitializationStarted, TRQMerchantSDKInitializationErrorDomain, 10014,
         "trq_sdk_initalization_started"},
        {TRQErrors::kExpressPairingDisabled, TRQMerchantSDKTransactionErrorDomain, 10005,
         "sdk_err_for_express_pairing"},
        {TRQErrors::kFeatureToggleOff, TRQMerchantSDKTransactionErrorDomain, 10005, "sdk_err_for_feature_toggle"},
        {TRQErrors::kInvalidPaymentMethod, TRQMerchantSDKTransactionErrorDomain, 10005, "trq_invalid_paymentmethod"},
        {TRQErrors::kNoCheckout, TRQMerchantSDKTransactionErrorDomain, 10005, "trq_no_checkout"},
        {TRQErrors::kWebCheckoutFailed, TRQMerchantSDKTransactionErrorDomain, 10009, "trq_err_web_checkout"},
        {TRQErrors::kCartIdMismatch, TRQMerchantSDKTransactionErrorDomain, 10009, "trq_invalid_checkout_reponse"},
        {TRQErrors::kWebCheckoutCancelled, TRQMerchantSDKTransactionCancelDomain, 10012, "trq_cancel_web_checkout"},
        {TRQErrors::kPaymentMethodFeatureToggleOff, TRQMerchantSDKPaymentMethodErrorDomain, 10005,
         "sdk_err_for_feature_toggle"},
        {TRQErrors::kLegalContentFetchFailed, TRQMerchantSDKLegalContentErrorDomain, 10015,
         "trq_rpd_error_something_wrong"},
        {TRQErrors::kEnvelopeEncryptionFailed, TRQRPDServiceErrorDomain, 10005, "sdk_err_internal_failure"},
    };
    // The one entry missing from the table, kRegistrationNotCompleted, is checked after the loop
    // with its exact text. The 13 rows and that entry make 14, so an entry added to kAll without a
    // row here fails at once.
    ASSERT_EQ(std::size(cases) + 1, TRQErrors::kAll.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_STREQ(c.entry.messageKey, c.key);
        const Error error = TRQUtils::errorForEntry(c.entry);
        EXPECT_EQ(error.domain(), c.domain);
        EXPECT_EQ(error.code(), c.code);
        // A look-up that finds no text answers the key itself, so a description equal to the key
        // means the text is missing.
        EXPECT_NE(error.localizedDescription(), c.key);
        EXPECT_FALSE(error.localizedDescription().empty());
    }

    const Error registration = TRQUtils::errorForEntry(TRQErrors::kRegistrationNotCompleted);
    EXPECT_EQ(registration.domain(), TRQMerchantSDKPaymentMethodErrorDomain);
    EXPECT_EQ(registration.code(), 10013);
    EXPECT_EQ(registration.localizedDescription(), "Registration not completed");
}

// Gives the provider, the bundle's table and the analytics table different values for the same
// keys, so each answer shows its source. "empty_in_provider" is there but empty in the provider,
// and "only_in_provider" is in the table as well, with a text that must lose.
class TRQUtilsTextsTest : public trqtest::TRQTextsFixture {
protected:
    TRQUtilsTextsTest()
        : TRQTextsFixture({{"in_both", "provider text"},
                           {"empty_in_provider", ""},
                           {"trv_err_network_not_reachable", "offline"},
                           {"sdk_err_invalid_value_provided", "invalid(%@)"},
                           {"sdk_err_null_value_is_not_expected", " null(%@)"},
                           {"only_in_provider", "provider only"}},
                          {{"in_both", "table text"},
                           {"only_in_table", "table only"},
                           {"empty_in_provider", "table fallback"},
                           {"only_in_provider", "table must not win"}},
                          {{"sdk_init", "SDK Initialization"}}) {}
};

// An empty text from the provider counts as missing, so "empty_in_provider" falls through to
// "table fallback". A key found in neither place comes back unchanged.
TEST_F(TRQUtilsTextsTest, TextLookUpAsksTheProviderThenTheTableThenAnswersTheKey) {
    struct Case {
        const char* key;
        const char* expected;
    };
    for (const Case& c : {Case{"in_both", "provider text"}, Case{"only_in_provider", "provider only"},
                          Case{"only_in_table", "table only"}, Case{"empty_in_provider", "table fallback"},
                          Case{"nowhere", "nowhere"}}) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(TRQUtils::localizedStringForKey(c.key), c.expected);
    }
    EXPECT_EQ(TRQUtils::TRQNSLocalizedStringForAnalytics("sdk_init"), "SDK Initialization");
    // The analytics look-up does not consult the other two sources: "in_both" has a text in each
    // of them and still comes back as the key.
    EXPECT_EQ(TRQUtils::TRQNSLocalizedStringForAnalytics("in_both"), "in_both");
}

// The caller's domain replaces the core one, and the code is translated: 10000 becomes 10006
// (network not reachable) and 10002 becomes 10004 (invalid value). The other codes tried, -1 among
// them, end as the general failure 10005.
TEST_F(TRQUtilsTextsTest, FoundationErrorsConvertIntoTheCallersDomain) {
    struct Case {
        std::int64_t core;
        std::int64_t expected;
    };
    for (const Case& c :
         {Case{10000, 10006}, Case{10002, 10004}, Case{10001, 10005}, Case{10005, 10005}, Case{-1, 10005}}) {
        SCOPED_TRACE(c.core);
        // The core error carries a text key as its description. The conversion looks it up, which
        // is how "offline" comes out below.
        const Error core = Error::withDescription("com.fendrel.checkout.core", c.core, "trv_err_network_not_reachable");
        const Error converted = TRQUtils::errorByConvertingCoreError(core, "com.fendrel.caller");
        EXPECT_EQ(converted.domain(), "com.fendrel.caller");
        EXPECT_EQ(converted.code(), c.expected);
        EXPECT_EQ(converted.localizedDescription(), "offline");
    }
}

TEST_F(TRQUtilsTextsTest, StringChecksTrimAndNameTheField) {
    const nlohmann::json number = 7;
    const nlohmann::json null = nullptr;
    // U+2028 is the Unicode line separator, so trimming ASCII white space alone would leave this
    // string non-empty.
    const nlohmann::json blank = " \n\t\u2028 ";
    const nlohmann::json letter = "  a \n";
    const nlohmann::json array = nlohmann::json::array({"a"});
    // The cast gives the bare null pointer the JSON pointer type; it stands for a value that is
    // absent altogether, unlike the JSON null checked two lines below.
    EXPECT_FALSE(TRQUtils::isValidNonNullStringOfLengthGreaterThanZero(static_cast<const nlohmann::json*>(nullptr)));
    EXPECT_FALSE(TRQUtils::isValidNonNullStringOfLengthGreaterThanZero(&number));
    EXPECT_FALSE(TRQUtils::isValidNonNullStringOfLengthGreaterThanZero(&null));
    EXPECT_FALSE(TRQUtils::isValidNonNullStringOfLengthGreaterThanZero(&blank));
    // A usable string inside an array does not help: the value itself has to be the string.
    EXPECT_FALSE(TRQUtils::isValidNonNullStringOfLengthGreaterThanZero(&array));
    EXPECT_TRUE(TRQUtils::isValidNonNullStringOfLengthGreaterThanZero(&letter));

    std::optional<Error> error;
    EXPECT_TRUE(TRQUtils::isValidStringTypeValues(std::string(" x "), "payToName", &error));
    EXPECT_FALSE(error.has_value());
    for (const auto& value :
         {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>(" \r\n ")}) {
        // Cleared for each value, so that an error left by the one before cannot satisfy the
        // assertions.
        error.reset();
        EXPECT_FALSE(TRQUtils::isValidStringTypeValues(value, "payToName", &error));
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->domain(), TRQMerchantSDKInitializationErrorDomain);
        EXPECT_EQ(error->code(), 10002);
        // The field's name fills the "%@" of "invalid(%@)", which tells the merchant which value
        // was refused.
        EXPECT_EQ(error->localizedDescription(), "invalid(payToName)");
        // The error argument is optional: with a null pointer the answer is the same and nothing
        // is written.
        EXPECT_FALSE(TRQUtils::isValidStringTypeValues(value, "payToName", nullptr));
    }

    const Error null10002 = TRQUtils::nullValueErrorForKey("locale");
    EXPECT_EQ(null10002.domain(), TRQMerchantSDKInitializationErrorDomain);
    EXPECT_EQ(null10002.code(), 10002);
    // Two texts are joined, each filled with the key. The space between them comes from the second
    // text, " null(%@)", not from the code, so a text without it would run the two together.
    EXPECT_EQ(null10002.localizedDescription(), "invalid(locale) null(locale)");
}

TEST(TRQUtilsTest, ErrorsWithoutAReasonKeepDomainAndCode) {
    const Error error = TRQUtils::errorObjectWithDomain(TRQMerchantSDKTransactionErrorDomain, 10009, std::nullopt);
    EXPECT_EQ(error.domain(), TRQMerchantSDKTransactionErrorDomain);
    EXPECT_EQ(error.code(), 10009);
    // Without a reason the description key is left out of the user info instead of being stored
    // empty.
    EXPECT_FALSE(error.userInfo().contains(Error::kLocalizedDescriptionKey));
}

// Input has to pass each stage, Base64, UTF-8 and JSON, and the result must be an object or an
// array. A failure at any stage gives an empty optional, with nothing to say which one it was.
TEST(TRQUtilsTest, EncodedJSONDecodesOnlyFromStrictBase64OfUTF8JSON) {
    auto object = TRQUtils::objectFromEncodedStringRequest(platform::base64Encode(R"({"cartId":"c1","n":[1]})"));
    ASSERT_TRUE(object.has_value());
    EXPECT_EQ((*object)["cartId"], "c1");
    // The result is an ordinary mutable value.
    (*object)["n"].push_back(2);
    EXPECT_EQ((*object)["n"].size(), 2u);

    EXPECT_TRUE(TRQUtils::objectFromEncodedStringRequest(platform::base64Encode("[1,2]")).has_value());

    const std::string encoded = platform::base64Encode(R"({"a":1})");
    // The encoded object has 7 bytes and so 12 characters, padding included. Cutting one leaves
    // 11, which is no whole number of four-character groups, and the line break in the next entry
    // is not skipped. The number 42 is valid JSON but neither object nor array. The last entry
    // gives its length, 8, so that the zero byte after the closing brace is kept and encoded.
    const std::string bad[] = {
        "",
        "not base64!",
        encoded.substr(0, encoded.size() - 1),
        encoded.substr(0, 4) + "\n" + encoded.substr(4),
        platform::base64Encode("not json"),
        platform::base64Encode("42"),
        platform::base64Encode(std::string("{\"a\":\"\xff\xfe\"}")),
        platform::base64Encode(std::string("{\"a\":1}\0", 8)),
    };
    for (const auto& input : bad) {
        SCOPED_TRACE(input);
        EXPECT_FALSE(TRQUtils::objectFromEncodedStringRequest(input).has_value());
    }
}

// Parameters are applied from left to right and a later one overrides an earlier one of the same
// name. In "a=1&a=2&b" the result is a=2, and b, having no equals sign, is left out.
TEST(TRQUtilsTest, QueryParametersFollowTheQueryOrder) {
    struct Case {
        const char* url;
        nlohmann::json expected;
    };
    const Case cases[] = {
        {"app://r?a=1&a=2&b", {{"a", "2"}}},
        {"app://r?b=1&b", nlohmann::json::object()},
        {"app://r?fdstatus=success&checkout_resource_url=https%3A%2F%2Fh%2Fx%3Fy%3D1&empty=",
         {{"fdstatus", "success"}, {"checkout_resource_url", "https://h/x?y=1"}, {"empty", ""}}},
        {"app://r", nlohmann::json::object()},
        {"app://r?", nlohmann::json::object()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const auto url = platform::URL::fromString(c.url);
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(TRQUtils::queryParametersFromURL(*url), c.expected);
    }
}

// A missing part and an empty one are refused alike, and one good part does not make up for the
// other.
TEST(TRQUtilsTest, PaymentMethodNeedsANonEmptyIdAndName) {
    using S = std::optional<std::string>;
    struct Case {
        S id;
        S name;
        bool valid;
    };
    for (const Case& c : {Case{"101", "Fendrel", true}, Case{"101", "", false}, Case{"", "Fendrel", false},
                          Case{std::nullopt, "Fendrel", false}, Case{"101", std::nullopt, false}}) {
        EXPECT_EQ(TRQUtils::validatePaymentMethod(c.id, c.name), c.valid);
    }
}

TEST(TRQUtilsTest, CurrentDateUsesTheLibrarysPattern) {
    // The time is 365 days and 12 hours after the start of 1970, noon UTC on 1 January 1971.
    // Written in a zone 12 hours or more ahead it falls on 2 January, hence the 01 or 02 in the
    // pattern; 12 hours behind, it is still midnight on the 1st. It lies on a full minute, so the
    // seconds are 00.
    auto clock =
        std::make_shared<platform::ManualClock>(platform::Date::fromTimeIntervalSince1970(86400.0 * 365 + 43200.0));
    const auto previous = platform::Clock::current();
    platform::Clock::setCurrent(clock);
    const std::string date = TRQUtils::getCurrentDate();
    // Put back before the assertions, since a failing ASSERT leaves the test and later tests would
    // run on the fixed time.
    platform::Clock::setCurrent(previous);
    const auto pattern = platform::Regex::compile("^1971-01-0[12] [0-9]{2}:[0-9]{2}:00$");
    ASSERT_NE(pattern, nullptr);
    EXPECT_TRUE(pattern->matches(date)) << date;
}

}  // namespace
