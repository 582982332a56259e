/*
 * Checks the helpers of TRVUtils: building errors and exceptions, counting decimal places,
 * carrying JSON through a query string, and joining, trimming and splitting text and URLs. Most
 * tests hand in a value and compare the result, with no state between them. The network check is
 * different, since it reads a process-wide Reachability setting; its tests use a fixture that
 * clears that setting afterwards. The tables hold the edge cases a change is most likely to
 * disturb.
 */
#include "TRVCore/SupportingComponents/Utility/TRVUtils.h"

#include <gtest/gtest.h>

#include "platform/foundation/Base64.h"
#include "platform/net/Reachability.h"

namespace {

TEST(TRVUtilsTest, ErrorFactoriesCarryDomainCodeAndReason) {
    const auto error = TRVUtils::errorObjectWithCode(10005, "download failed");
    EXPECT_EQ(error.domain(), "com.fendrel.checkout.core");
    EXPECT_EQ(error.code(), 10005);
    EXPECT_EQ(error.localizedDescription(), "download failed");

    const auto other = TRVUtils::errorObjectWithDomain("com.fendrel.other", -7, "why");
    EXPECT_EQ(other.domain(), "com.fendrel.other");
    EXPECT_EQ(other.code(), -7);
    EXPECT_EQ(other.localizedDescription(), "why");

    const auto exception = TRVUtils::exceptionWithName("Internal Exception", "bad use");
    EXPECT_EQ(exception.name(), "Internal Exception");
    EXPECT_EQ(exception.reason(), "bad use");
    EXPECT_TRUE(exception.userInfo().is_null());
}

class ReachabilityTest : public ::testing::Test {
protected:
    // Clearing the factory in the destructor, not at the end of a test body, also covers a test
    // that a failed ASSERT ends early. Otherwise the fixed status would leak into later tests of
    // this process.
    ~ReachabilityTest() override { platform::Reachability::setFactory(nullptr); }
};

TEST_F(ReachabilityTest, NoNetworkGivesError10000) {
    platform::FixedReachability::install(platform::NetworkStatus::notReachable);
    const auto error = TRVUtils::isInternetConnectionAvailable();
    // ASSERT and not EXPECT, because the next lines dereference the optional.
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->domain(), TRVErrorDomain);
    EXPECT_EQ(error->code(), 10000);
    EXPECT_EQ(error->localizedDescription(), "trv_err_network_not_reachable");
}

TEST_F(ReachabilityTest, AnyReachableStatusGivesNothing) {
    for (auto status : {platform::NetworkStatus::reachableViaWiFi, platform::NetworkStatus::reachableViaWWAN}) {
        platform::FixedReachability::install(status);
        EXPECT_FALSE(TRVUtils::isInternetConnectionAvailable().has_value());
    }
}

TEST(TRVUtilsTest, ExponentCountsDigitsAfterThePoint) {
    struct Case {
        const char* decimal;
        std::int64_t expected;
    };
    // The sign and the digits before the point do not count: -3.75 gives 2 and 100.01 gives 2,
    // while 12 has no fraction and gives 0.
    for (const Case& c : {Case{"12.5", 1}, Case{"12", 0}, Case{"0.125", 3}, Case{"-3.75", 2}, Case{"100.01", 2}}) {
        SCOPED_TRACE(c.decimal);
        EXPECT_EQ(TRVUtils::exponent(platform::Decimal::fromString(c.decimal)), c.expected);
    }
    EXPECT_EQ(TRVUtils::exponent(12.5), 1);
    EXPECT_EQ(TRVUtils::exponent(12.0), 0);
    EXPECT_EQ(TRVUtils::exponent(0.125), 3);
    // The double sum is not exactly 0.3. Its shortest exact text is 0.30000000000000004, which has
    // 17 digits after the point.
    EXPECT_EQ(TRVUtils::exponent(0.1 + 0.2), 17);
}

TEST(TRVUtilsTest, UserActivityQueryRoundTrip) {
    const nlohmann::json object = {{"cartId", "c-1"}, {"amount", 12.5}, {"nested", {{"ok", true}}}};
    const std::string encoded = TRVUtils::encodedStringRequestFromObject(object);
    // The encoded text goes into a query string, so the encoder has to give one unbroken line.
    EXPECT_EQ(encoded.find('\n'), std::string::npos);

    EXPECT_EQ(TRVUtils::parseUserActivityQuery(encoded), object);
    // The parser takes the bare encoded text as well as the same text behind its
    // `transactionInfo=` key.
    EXPECT_EQ(TRVUtils::parseUserActivityQuery("transactionInfo=" + encoded), object);
}

TEST(TRVUtilsTest, UserActivityQueryFailuresGiveNothing) {
    // The last two cases fail at different stages: `***` lies outside the Base64 alphabet, while
    // the final one decodes properly but yields text that is not JSON.
    const char* cases[] = {"", "transactionInfo=", "transactionInfo=***", "bm90IGpzb24=" /* "not json" */};
    for (const char* query : cases) {
        SCOPED_TRACE(query);
        EXPECT_FALSE(TRVUtils::parseUserActivityQuery(query).has_value());
    }
}

TEST(TRVUtilsTest, BuildFullURLJoinsWithOneSlash) {
    for (const char* base : {"https://h.test", "https://h.test/"}) {
        for (const char* path : {"a/b.json", "/a/b.json"}) {
            EXPECT_EQ(TRVUtils::buildFullURLFrom(base, path), "https://h.test/a/b.json") << base << " + " << path;
        }
    }
    EXPECT_EQ(TRVUtils::buildFullURLFrom("https://h.test//", "//p"), "https://h.test///p");
    EXPECT_EQ(TRVUtils::buildFullURLFrom("", ""), "/");
    EXPECT_EQ(TRVUtils::buildFullURLFrom("https://h.test", ""), "https://h.test/");
}

TEST(TRVUtilsTest, SanitizeTrimsWhitespaceAndNewlines) {
    // Trimming works on the two ends alone; the space between the words stays.
    EXPECT_EQ(TRVUtils::sanitize("  \t merchant name \n\r"), "merchant name");
    EXPECT_EQ(TRVUtils::sanitize(" \n "), "");
    EXPECT_EQ(TRVUtils::sanitize("a b"), "a b");
}

TEST(TRVUtilsTest, URLStringHelpers) {
    const char* url = "https://wallet.example.test:8443/routing/v2/pairing?x=1";
    // The three parts are cut differently from what a plain split would give: the host comes
    // without its port, the path without its query, and the scheme with its `://`.
    EXPECT_EQ(TRVUtils::retrieveHostName(url), "wallet.example.test");
    EXPECT_EQ(TRVUtils::retrieveRelativePath(url), "/routing/v2/pairing");
    EXPECT_EQ(TRVUtils::retrieveScheme(url), "https://");
    EXPECT_EQ(TRVUtils::retrieveHostName("not a url"), std::nullopt);

    const std::vector<platform::URLQueryItem> items = {
        {"fdstatus", "success"}, {"flag", std::nullopt}, {"fdstatus", "cancel"}};
    // With a repeated name the first item wins, so `cancel` is not seen.
    EXPECT_EQ(TRVUtils::getValueFromQueryItem("fdstatus", items), "success");
    // An item that is present without a value gives the same answer as a missing one; callers
    // cannot tell the two apart.
    EXPECT_EQ(TRVUtils::getValueFromQueryItem("flag", items), std::nullopt);
    EXPECT_EQ(TRVUtils::getValueFromQueryItem("missing", items), std::nullopt);
}

}  // namespace
