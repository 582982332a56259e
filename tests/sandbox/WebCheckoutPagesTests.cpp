/*
 * Opens the sandbox's web checkout and pairing pages over loopback HTTPS, checks their answers,
 * then checks the browser that visits them. Most fixture tests follow one path: build a page URL,
 * let the browser open it, split the returned location into a base and decoded items, and compare
 * those with the visit the host recorded. The host's outcome, return URL and visit list persist
 * across the requests of one test, so settings must come before the visit they shape. The plain
 * WalletBrowserTest cases build their own browsers, and servers where needed, to probe certificate
 * trust.
 */
#include "sandbox/ContentHost.h"
#include "sandbox/Request.h"
#include "sandbox/WalletBrowser.h"
#include "tests/support/SandboxServer.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/TestPKI.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using sandbox::ContentHost;
using sandbox::WalletBrowser;
using sandbox::WebCheckoutOutcome;
using Items = std::vector<std::pair<std::string, std::string>>;

// Held as std::string so that paths can begin a + chain and be compared by content with a case's
// path.
const std::string kWebCheckout(ContentHost::kWebCheckoutPath);
const std::string kPairing(ContentHost::kPairingPath);

// Sent as the library would: '+' and %20 for spaces, reserved characters escaped.
constexpr const char* kCheckoutQuery =
    "amount=12.50&currency=USD&cartId=cart%207%26x%3D%2B%2F&allowedCardTypes=VISA%2CMASTERCARD"
    "&suppressShippingAddress=false&checkoutId=C1&locale=en_US&supress3DS=false&merchantName=Shop+%26+Co";
// The cartId of kCheckoutQuery after exactly one decoding: %20 is the space, %26 '&', %3D '=', %2B
// '+' and %2F '/'. A second decoding would turn the '+' into a space and fail the comparison.
constexpr const char* kCartId = "cart 7&x=+/";
constexpr const char* kPairingCheckoutQuery =
    "amount=3&currency=EUR&cartId=K2&checkoutId=C2&locale=fr_FR&requestPairing=true&userId=U2";
constexpr const char* kPairingQuery = "checkoutId=C3&userId=U3";

// A root the test PKI's clients do not trust, with its own server chain.
const sandbox::PKI& otherPKI() {
    // Generated on the first call and kept, so the CA and the server chain fetched by separate
    // calls belong to the same root.
    static const sandbox::PKI pki = sandbox::PKI::generate();
    return pki;
}

// Splits a return URL into what precedes its query and its decoded items.
std::pair<std::string, Items> splitReturnURL(const std::string& url) {
    const auto mark = url.find('?');
    Items items;
    if (mark == std::string::npos) {
        // A URL without '?' has no items, while one that ends in '?' yields a single item with an
        // empty name and value.
        return {url, items};
    }
    std::size_t start = mark + 1;
    // With <= a trailing '&' still yields a final empty item, so a stray separator shows up in the
    // tests' name lists. After the last item start is size + 1, which ends the loop.
    while (start <= url.size()) {
        // find gives npos, the largest size_t, when no '&' is left, and min turns that into the
        // end of the URL.
        const auto end = std::min(url.find('&', start), url.size());
        const std::string item = url.substr(start, end - start);
        const auto equals = item.find('=');
        // The first '=' divides the item, so "a=b=c" becomes a and "b=c". Without '=', equals is
        // npos and substr takes the whole item as the name.
        items.emplace_back(sandbox::percentDecoded(item.substr(0, equals), true),
                           equals == std::string::npos ? "" : sandbox::percentDecoded(item.substr(equals + 1), true));
        start = end + 1;
    }
    return {url.substr(0, mark), items};
}

// Keeps order and duplicates, so one comparison of the result catches missing, extra, repeated and
// misplaced items.
std::vector<std::string> names(const Items& items) {
    std::vector<std::string> out;
    for (const auto& item : items) {
        out.push_back(item.first);
    }
    return out;
}

// Returns the first match. An absent name reads the same as an empty value, so callers check
// names() or emptiness where the difference matters.
std::string value(const Items& items, const std::string& name) {
    for (const auto& item : items) {
        if (item.first == name) {
            return item.second;
        }
    }
    return {};
}

// Strict standard-alphabet base64; nothing when `text` is not.
std::optional<std::string> base64Decoded(const std::string& text) {
    // EVP_DecodeBlock skips white space around its input, so the alphabet check is what refuses it
    // here.
    if (text.empty() || text.size() % 4 != 0 ||
        text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=") !=
            std::string::npos) {
        return std::nullopt;
    }
    // Four characters decode to three bytes, and EVP_DecodeBlock writes all three even for a
    // padded group, so the buffer has to hold the unpadded size.
    std::string out(text.size() / 4 * 3, '\0');
    const int length =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (length < 0) {
        return std::nullopt;
    }
    // The length from EVP_DecodeBlock counts padding as zero bytes. For "TQ==" it is 3, the two
    // '=' are subtracted, and the single byte "M" remains.
    const std::size_t padding = text.size() - text.find_last_not_of('=') - 1;
    out.resize(static_cast<std::size_t>(length) - padding);
    return out;
}

class WebCheckoutPagesTest : public ::testing::Test {
protected:
    // Appends the query as it stands, so callers pass it already escaped.
    std::string url(const std::string& path, const std::string& query) const {
        return host_.baseURL() + path + "?" + query;
    }

    // The server chain and the browser's CA come from the same test PKI, which is what lets the
    // handshakes in these tests succeed.
    ContentHost host_{testsupport::testPKI().serverCredentials(), ContentHost::defaultFixturesFolder()};
    WalletBrowser browser_{testsupport::testPKI().caPEM()};
};

// One row of the outcome table; name labels a failure through SCOPED_TRACE.
struct OutcomeCase {
    const char* name;
    std::string path;
    std::string query;
    WebCheckoutOutcome outcome;
    std::vector<std::string> items;  // the return URL's items, in order
};

TEST_F(WebCheckoutPagesTest, RedirectsToTheReturnURLWithEachOutcome) {
    const std::vector<std::string> statusOnly = {"fdstatus"};
    const std::vector<std::string> errored = {"error"};
    // The "checkout failed" row asks for pairing on purpose: with fdstatus as its sole item, it
    // shows that a failed checkout hands out no pairing token.
    const std::vector<OutcomeCase> cases = {
        {"checkout",
         kWebCheckout,
         kCheckoutQuery,
         WebCheckoutOutcome::success,
         {"fdstatus", "checkout_resource_url", "cartId"}},
        {"checkout with pairing",
         kWebCheckout,
         kPairingCheckoutQuery,
         WebCheckoutOutcome::success,
         {"fdstatus", "checkout_resource_url", "cartId", "pairing_token"}},
        {"pairing", kPairing, kPairingQuery, WebCheckoutOutcome::success, {"fdstatus", "pairing_token"}},
        {"checkout cancelled", kWebCheckout, kCheckoutQuery, WebCheckoutOutcome::cancel, statusOnly},
        {"pairing cancelled", kPairing, kPairingQuery, WebCheckoutOutcome::cancel, statusOnly},
        {"checkout failed", kWebCheckout, kPairingCheckoutQuery, WebCheckoutOutcome::failure, statusOnly},
        {"pairing failed", kPairing, kPairingQuery, WebCheckoutOutcome::failure, statusOnly},
        {"checkout error", kWebCheckout, kCheckoutQuery, WebCheckoutOutcome::error, errored},
        {"pairing error", kPairing, kPairingQuery, WebCheckoutOutcome::error, errored},
    };
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // One host serves all the rows, so the outcome of the previous row would apply if it were
        // not set before opening the page.
        host_.setWebCheckoutOutcome(c.outcome);
        const std::optional<std::string> location = browser_.open(url(c.path, c.query));
        // Fatal, because the location is dereferenced below; the status and body tell why no
        // redirect came.
        ASSERT_TRUE(location) << browser_.lastStatus() << " " << browser_.lastBody();
        EXPECT_EQ(browser_.lastStatus(), 302);
        const auto [returnURL, items] = splitReturnURL(*location);
        EXPECT_EQ(returnURL, ContentHost::kDefaultWebCheckoutReturnURL);
        // Must hold before the values are read, since value() cannot tell a missing item from an
        // empty one.
        ASSERT_EQ(names(items), c.items) << *location;
        // Requests run one after another, so the last recorded visit is the one just made.
        const sandbox::WebCheckoutVisit visit = host_.webCheckoutVisits().back();

        switch (c.outcome) {
            case WebCheckoutOutcome::success:
                EXPECT_EQ(value(items, "fdstatus"), "success");
                // Pairing has no checkout resource or cart to compare; its token's presence was
                // already settled by the names check.
                if (c.path == kWebCheckout) {
                    ASSERT_FALSE(visit.transactionId.empty());
                    // Ties the redirect to the host's record: a visit with transaction T must
                    // return the base URL followed by /checkouts/T.
                    EXPECT_EQ(value(items, "checkout_resource_url"),
                              host_.baseURL() + "/checkouts/" + visit.transactionId);
                    // The left side is a std::string, so this compares text, not pointers. The
                    // other successful checkout row sends cartId=K2.
                    EXPECT_EQ(value(items, "cartId"), c.query == kCheckoutQuery ? kCartId : "K2");
                }
                break;
            case WebCheckoutOutcome::cancel:
                EXPECT_EQ(value(items, "fdstatus"), "cancel");
                break;
            case WebCheckoutOutcome::failure:
                EXPECT_EQ(value(items, "fdstatus"), "failed");
                break;
            // The error item is JSON in base64. splitReturnURL has already undone the
            // percent-encoding, which has to happen first because '+', '/' and '=' may arrive
            // escaped.
            case WebCheckoutOutcome::error: {
                const std::optional<std::string> json = base64Decoded(value(items, "error"));
                ASSERT_TRUE(json) << value(items, "error");
                // Comparing parsed values keeps white space in the JSON from mattering, while an
                // extra or missing key still fails.
                EXPECT_EQ(nlohmann::json::parse(*json),
                          (nlohmann::json{{"errormessage", "The wallet could not complete the checkout."}}));
                break;
            }
        }
        // A transaction belongs to a successful checkout alone; pairing has none even when it
        // succeeds.
        if (c.outcome != WebCheckoutOutcome::success || c.path == kPairing) {
            EXPECT_TRUE(visit.transactionId.empty());
        }
    }
}

TEST_F(WebCheckoutPagesTest, IssuesFreshTransactionsAndTokensAndKeepsTheReturnURLsQuery) {
    // This return URL already has a query, so the page has to go on with '&'. A second '?' would
    // make the value of "from" start with "wallet?", and the comparison of the first item would
    // fail.
    host_.setWebCheckoutReturnURL("shop://done?from=wallet");
    std::vector<Items> returned;
    // Both visits send the same query, so whatever differs between the two answers was made by the
    // host.
    for (int visit = 0; visit < 2; ++visit) {
        const std::optional<std::string> location = browser_.open(url(kWebCheckout, kPairingCheckoutQuery));
        ASSERT_TRUE(location);
        auto [returnURL, items] = splitReturnURL(*location);
        EXPECT_EQ(returnURL, "shop://done");
        ASSERT_FALSE(items.empty());
        EXPECT_EQ(items.front(), (std::pair<std::string, std::string>{"from", "wallet"}));
        returned.push_back(std::move(items));
    }
    EXPECT_NE(value(returned[0], "checkout_resource_url"), value(returned[1], "checkout_resource_url"));
    EXPECT_NE(value(returned[0], "pairing_token"), value(returned[1], "pairing_token"));
    // Two tokens would also differ if one of them were missing, because value() returns an empty
    // string for it.
    EXPECT_FALSE(value(returned[0], "pairing_token").empty());
    const auto visits = host_.webCheckoutVisits();
    ASSERT_EQ(visits.size(), 2u);
    EXPECT_NE(visits[0].transactionId, visits[1].transactionId);
}

TEST_F(WebCheckoutPagesTest, RecordsEachVisitWithItsDecodedQueryInOrder) {
    ASSERT_TRUE(browser_.open(url(kWebCheckout, kCheckoutQuery)));
    // Lacks checkoutId, so no location comes back, yet the visit must still be recorded.
    ASSERT_FALSE(browser_.open(url(kPairing, "userId=U9")));

    const auto visits = host_.webCheckoutVisits();
    ASSERT_EQ(visits.size(), 2u);
    EXPECT_EQ(visits[0].path, kWebCheckout);
    // Items keep the order they were sent in. Both space forms decode alike: cartId uses %20, and
    // "Shop+%26+Co" becomes "Shop & Co".
    EXPECT_EQ(visits[0].query, (Items{{"amount", "12.50"},
                                      {"currency", "USD"},
                                      {"cartId", kCartId},
                                      {"allowedCardTypes", "VISA,MASTERCARD"},
                                      {"suppressShippingAddress", "false"},
                                      {"checkoutId", "C1"},
                                      {"locale", "en_US"},
                                      {"supress3DS", "false"},
                                      {"merchantName", "Shop & Co"}}));
    EXPECT_EQ(visits[0].status, 302);
    EXPECT_FALSE(visits[0].transactionId.empty());
    EXPECT_EQ(visits[1].path, kPairing);
    EXPECT_EQ(visits[1].query, (Items{{"userId", "U9"}}));
    EXPECT_EQ(visits[1].status, 400);
    EXPECT_TRUE(visits[1].transactionId.empty());
}

TEST_F(WebCheckoutPagesTest, AVisitWithoutARequiredItemGets400AndNoRedirect) {
    // Each row lacks one required item, either left out or sent with an empty value, and both
    // count as missing. The missing text must appear in the answer's body.
    const struct {
        std::string path;
        std::string query;
        std::string missing;
    } cases[] = {
        {kWebCheckout, "currency=USD&cartId=K", "amount"},
        {kWebCheckout, "amount=&currency=USD&cartId=K", "amount"},
        {kWebCheckout, "amount=1&cartId=K&requestPairing=true&userId=U", "currency"},
        {kWebCheckout, "amount=1&currency=USD&cartId=", "cartId"},
        {kPairing, "userId=U", "checkoutId"},
        {kPairing, "checkoutId=C&userId=", "userId"},
    };
    // The plain client is used because the test reads the answer's headers, to show that no
    // Location was sent.
    auto client = testsupport::trustingTestPKI("127.0.0.1", host_.port());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + "?" + c.query);
        const auto answer = client->get(c.path + "?" + c.query);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 400);
        EXPECT_FALSE(answer->has_header("Location"));
        EXPECT_NE(answer->body.find(c.missing), std::string::npos) << answer->body;
        const sandbox::WebCheckoutVisit visit = host_.webCheckoutVisits().back();
        EXPECT_EQ(visit.status, 400);
        EXPECT_TRUE(visit.transactionId.empty());
    }
    // Refused visits are recorded once each, with none dropped or doubled.
    EXPECT_EQ(host_.webCheckoutVisits().size(), std::size(cases));
}

TEST_F(WebCheckoutPagesTest, TheBrowserReturnsTheLocationWithoutFollowingIt) {
    // Answers 303 where the checkout pages answer 302, so the browser must accept more than one
    // redirect status.
    host_.server().get("/hop", [this](const auto&, auto& response) {
        response.status = 303;
        response.set_header("Location", host_.baseURL() + "/landing");
    });
    for (const std::string& base : {host_.baseURL(), host_.server().localhostURL()}) {
        SCOPED_TRACE(base);
        // Cleared for each base so that the count below covers one open. A single request shows
        // that /landing was not fetched.
        host_.server().clearRequests();
        EXPECT_EQ(browser_.open(base + "/hop"), host_.baseURL() + "/landing");
        EXPECT_EQ(browser_.lastStatus(), 303);
        EXPECT_EQ(host_.server().requests().size(), 1u);
    }
}

TEST_F(WebCheckoutPagesTest, TheBrowserKeepsTheStatusAndBodyOfAnyOtherAnswer) {
    // A successful answer without a Location gives no return URL, but its status and body stay
    // readable.
    EXPECT_FALSE(browser_.open(host_.baseURL() + ContentHost::manifestPath("1.0.0")));
    EXPECT_EQ(browser_.lastStatus(), 200);
    EXPECT_TRUE(nlohmann::json::parse(browser_.lastBody()).contains("locales"));

    EXPECT_FALSE(browser_.open(url(kPairing, "checkoutId=C")));
    EXPECT_EQ(browser_.lastStatus(), 400);
    EXPECT_NE(browser_.lastBody().find("userId"), std::string::npos);
}

TEST_F(WebCheckoutPagesTest, TheBrowserGoesNowhereButLoopbackHttps) {
    const std::string port = std::to_string(host_.port());
    // A complete pairing query, which the host would answer with a redirect. A refused URL that
    // still reached the host would therefore leave a visit whose status is not 400.
    const std::string page = kPairing + "?" + kPairingQuery;
    // Hosts under ".invalid" never resolve, so even a faulty check sends nothing out.
    for (const std::string& refused : std::vector<std::string>{
             "http://127.0.0.1:" + port + page,
             "merchanthost://fendrel/return?fdstatus=success",
             "https://wallet.invalid:" + port + page,
             "https://127.0.0.1.invalid:" + port + page,
             "https://127.0.0.1@wallet.invalid:" + port + page,
             "https://127.0.0.2:" + port + page,
             "https://127.0.0.1:" + port + page + "&note=two words",
         }) {
        SCOPED_TRACE(refused);
        ASSERT_FALSE(browser_.open(url(kPairing, "checkoutId=C")));  // leaves a status and body behind
        EXPECT_FALSE(browser_.open(refused));
        EXPECT_EQ(browser_.lastStatus(), 0);
        EXPECT_TRUE(browser_.lastBody().empty());
    }
    for (const sandbox::WebCheckoutVisit& visit : host_.webCheckoutVisits()) {
        EXPECT_EQ(visit.status, 400);  // none of the refused pages was visited
    }
}

TEST(WalletBrowserTest, RefusesServersItsCADidNotVouchFor) {
    const sandbox::PKI& pki = testsupport::testPKI();
    // Issued by the trusted PKI but for another name: the chain verifies, so the name check alone
    // can refuse it.
    const sandbox::IssuedCertificate elsewhere =
        pki.issue({.commonName = "wallet.example", .dnsNames = {"wallet.example"}});
    const struct {
        const char* name;
        sandbox::Credentials credentials;
    } cases[] = {
        {"self-signed", pki.unrelatedCredentials()},
        {"another root", otherPKI().serverCredentials()},
        {"another host name", {elsewhere.pem + pki.intermediateCA().pem, elsewhere.privateKeyPEM}},
    };
    WalletBrowser browser(pki.caPEM());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::HttpsSandbox server(c.credentials);
        // The server would redirect if asked, so an empty result comes from the browser's refusal
        // and not from the answer.
        server.get("/hop", [](const auto&, auto& response) {
            response.status = 302;
            response.set_header("Location", "merchanthost://fendrel/return?fdstatus=success");
        });
        EXPECT_FALSE(browser.open(server.baseURL() + "/hop"));
        EXPECT_EQ(browser.lastStatus(), 0);
        // No request arrived, so the refusal came during the handshake, before any HTTP was sent.
        EXPECT_TRUE(server.requests().empty());
    }
}

// The default certificate paths stand for the system's roots: a browser that
// let them in would trust whatever the machine trusts.
TEST(WalletBrowserTest, TrustsTheGivenCAAloneNotTheDefaultRoots) {
    testsupport::TempDirectory folder;
    const std::filesystem::path roots = folder.path() / "roots.pem";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // OpenSSL can read it.
    std::ofstream(roots) << otherPKI().caPEM();
    const char* previous = std::getenv("SSL_CERT_FILE");
    // Copied because setenv may invalidate the pointer that getenv returned.
    const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    // OpenSSL takes its default CA file from this variable, so it is set before either browser is
    // built.
    setenv("SSL_CERT_FILE", roots.c_str(), 1);

    testsupport::HttpsSandbox server(otherPKI().serverCredentials());
    server.get("/hop", [](const auto&, auto& response) {
        response.status = 302;
        response.set_header("Location", "merchanthost://fendrel/return?fdstatus=success");
    });
    // The control: it shows that the server is reachable and its chain valid, so the other
    // browser's failure is a matter of trust.
    WalletBrowser trustingTheOtherRoot(otherPKI().caPEM());
    WalletBrowser trustingTheTestRoot(testsupport::testPKI().caPEM());
    const std::optional<std::string> trusted = trustingTheOtherRoot.open(server.baseURL() + "/hop");
    const std::optional<std::string> untrusted = trustingTheTestRoot.open(server.baseURL() + "/hop");

    // The environment belongs to the whole process and would affect later tests. A variable that
    // was unset is removed, not left empty.
    if (saved) {
        setenv("SSL_CERT_FILE", saved->c_str(), 1);
    } else {
        unsetenv("SSL_CERT_FILE");
    }
    EXPECT_TRUE(trusted);
    EXPECT_FALSE(untrusted);
    // The one request is from the browser that trusts the server's root.
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST(WalletBrowserTest, RefusesACAThatIsNoCertificate) {
    // The constructor itself must throw, so a bad CA cannot surface later as a mere failed open.
    EXPECT_THROW(WalletBrowser("not a certificate"), std::runtime_error);
}

}  // namespace
