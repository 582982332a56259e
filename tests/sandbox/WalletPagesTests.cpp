/*
 * Starts a WalletServer and a ContentHost on loopback and fetches their logos and legal pages
 * through clients that trust the test PKI. URLs found in wallet replies are cut down to paths and
 * fetched again, which shows that the server serves what it names. Later tests script how legal
 * pages answer, with errors, a reset, a cut-off body or a stall, and check what a WalletBrowser or
 * plain client sees. Queued outcomes are used up one per request, while a set outcome stands until
 * it is replaced.
 */
#include "sandbox/ContentHost.h"
#include "sandbox/WalletBrowser.h"
#include "sandbox/WalletServer.h"
#include "tests/support/SandboxServer.h"
#include "tests/support/TestPKI.h"
#include "tests/support/WalletSeal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <future>
#include <string>

namespace {

using namespace std::chrono_literals;
using sandbox::ContentHost;
using sandbox::WalletOperation;
using sandbox::WalletOutcome;
using sandbox::WalletServer;
using ::testing::HasSubstr;
using testsupport::testPKI;

class WalletPagesTest : public ::testing::Test {
protected:
    // The page the legal-notice look-up names for the items, as a path.
    std::string lookedUpPage(const std::string& country, const std::string& language, const std::string& document) {
        const auto reply =
            wallet_->get(std::string(WalletServer::kLegalNoticePrefix) + country + "/" + language + "/" + document);
        EXPECT_TRUE(reply);
        const std::string url = nlohmann::json::parse(reply->body).at("url").get<std::string>();
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test. The substr below relies on it: dropping the base URL's length leaves
        // exactly the path, such as /wallet/legal/US/en/PrivacyPolicy.html.
        EXPECT_EQ(url.rfind(server_.baseURL(), 0), 0u) << url;
        return url.substr(server_.baseURL().size());
    }

    // Members are initialised in declaration order, so each server has to stand above the client
    // that asks for its port.
    WalletServer server_{testPKI().serverCredentials(), testPKI().walletEncryption()};
    std::unique_ptr<sandbox::LoopbackClient> wallet_ = testsupport::trustingTestPKI("127.0.0.1", server_.port());
    ContentHost host_{testPKI().serverCredentials(), ContentHost::defaultFixturesFolder()};
    std::unique_ptr<sandbox::LoopbackClient> content_ = testsupport::trustingTestPKI("127.0.0.1", host_.port());
};

TEST_F(WalletPagesTest, LogosAreServedByBothHostsWithETagsAnd304s) {
    // Both clients belong to the fixture; the loop just borrows raw pointers to run the same
    // checks against either host.
    for (auto* client : {content_.get(), wallet_.get()}) {
        for (const auto logo : {ContentHost::kValidLogo, ContentHost::kBrokenLogo, ContentHost::kScriptedLogo}) {
            SCOPED_TRACE(std::string(logo));
            const auto first = client->get(ContentHost::walletLogoPath(logo));
            ASSERT_TRUE(first);
            ASSERT_EQ(first->status, 200);
            EXPECT_EQ(first->get_header_value("Content-Type"), "image/svg+xml");
            EXPECT_THAT(first->body, HasSubstr("<svg"));
            const std::string tag = first->get_header_value("ETag");
            ASSERT_FALSE(tag.empty());
            // Sending the tag back as If-None-Match says that the client already holds this
            // version, so the answer is 304 with no body.
            const auto again = client->get(ContentHost::walletLogoPath(logo), {{"If-None-Match", tag}});
            ASSERT_TRUE(again);
            EXPECT_EQ(again->status, 304);
            EXPECT_TRUE(again->body.empty());
        }
    }
    const auto broken = content_->get(ContentHost::walletLogoPath(ContentHost::kBrokenLogo));
    // The cut-off logo still passes the loop above, as it is served with status 200 and has its
    // opening tag. What marks it as broken is the missing end tag.
    EXPECT_THAT(broken->body, ::testing::Not(HasSubstr("</svg>"))) << "the broken logo is cut off";
    const auto scripted = content_->get(ContentHost::walletLogoPath(ContentHost::kScriptedLogo));
    EXPECT_THAT(scripted->body, HasSubstr("<script"));
    EXPECT_THAT(scripted->body, HasSubstr(std::string(ContentHost::kScriptRanPath)));
    EXPECT_EQ(content_->get(ContentHost::walletLogoPath("missing.svg"))->status, 404);
}

TEST_F(WalletPagesTest, TheWalletsLogoURLIsAPageTheWalletServes) {
    const nlohmann::json card = {{"accountNumber", "4111111111111111"}, {"expiryMonth", "12"}, {"expiryYear", "2040"}};
    // The card JSON is dumped once as the text to seal, and the resulting envelope is dumped again
    // as the request body.
    const auto reply = wallet_->post(
        server_.path(WalletOperation::verifyCard),
        testsupport::sealForWallet(nlohmann::json{{"paymentCardDetails", card}}.dump()).dump(), "application/json");
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->status, 200) << reply->body;
    const std::string logo = nlohmann::json::parse(reply->body).at("walletDetails").at("logoUrl");
    ASSERT_EQ(logo, server_.baseURL() + ContentHost::walletLogoPath(ContentHost::kValidLogo));
    // The assertion above fixed the URL as base URL plus logo path, so cutting off the base length
    // gives a path that can be fetched.
    EXPECT_EQ(wallet_->get(logo.substr(server_.baseURL().size()))->status, 200);
}

TEST_F(WalletPagesTest, TheLegalNoticeLookUpNamesPagesThatExistAndTheirETagHolds) {
    struct Case {
        const char* country;
        const char* language;
        const char* document;
        const char* heading;
    };
    for (const Case& page : {Case{"US", "en", "TermsAndConditions", "Terms and Conditions"},
                             Case{"US", "en", "PrivacyPolicy", "Privacy Policy"},
                             Case{"FR", "fr", "TermsAndConditions", "Conditions générales"}}) {
        SCOPED_TRACE(std::string(page.country) + "/" + page.document);
        const std::string path = lookedUpPage(page.country, page.language, page.document);
        // The path found through the look-up must equal the one legalPagePath builds, because
        // other tests skip the look-up and use legalPagePath directly.
        EXPECT_EQ(path, WalletServer::legalPagePath(page.country, page.language, page.document));
        const auto answer = wallet_->get(path);
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->status, 200);
        EXPECT_EQ(answer->get_header_value("Content-Type"), "text/html; charset=utf-8");
        EXPECT_THAT(answer->body, HasSubstr(std::string("<h1>") + page.heading + "</h1>"));
        EXPECT_THAT(answer->body, HasSubstr(std::string("lang=\"") + page.language + "\""));
        EXPECT_EQ(wallet_->get(path, {{"If-None-Match", answer->get_header_value("ETag")}})->status, 304);
    }
    // The look-up does not check that a page exists: for DE it still names a URL, and the failure
    // shows up only when that URL is fetched.
    EXPECT_EQ(wallet_->get(lookedUpPage("DE", "de", "PrivacyPolicy"))->status, 404)
        << "a country without pages names one that fails";
    // Resolved, this path would be US/en/PrivacyPolicy.html, a page that exists. The 403 therefore
    // comes from the ".." itself and not from a missing file.
    EXPECT_EQ(wallet_->get(std::string(WalletServer::kLegalPagePrefix) + "US/../US/en/PrivacyPolicy.html")->status,
              403);
}

TEST_F(WalletPagesTest, TheBrowserReportsEachLegalPagesStatus) {
    const std::string page = server_.baseURL() + WalletServer::legalPagePath("US", "en", "TermsAndConditions");
    // Three outcomes are queued for four visits, so the fourth falls back to the normal page. The
    // order here must match the order of the expected results below.
    server_.enqueueLegalPageOutcome(WalletOutcome::failure("NOT_FOUND", "No such document.", nullptr, 404));
    server_.enqueueLegalPageOutcome(WalletOutcome::serverErrorPage(503));
    server_.enqueueLegalPageOutcome(WalletOutcome::resetConnection());

    sandbox::WalletBrowser browser(testPKI().caPEM());
    struct Expected {
        int status;
        const char* body;
    };
    // Status 0 stands for the reset connection, where no answer arrived. An empty expected body
    // matches every string, so that row really checks the status alone.
    for (const Expected& expected : {Expected{404, "No such document."}, Expected{503, "Service Unavailable"},
                                     Expected{0, ""}, Expected{200, "<h1>Terms and Conditions</h1>"}}) {
        SCOPED_TRACE(expected.status);
        EXPECT_EQ(browser.open(page), std::nullopt) << "a page is no redirect";
        EXPECT_EQ(browser.lastStatus(), expected.status);
        EXPECT_THAT(browser.lastBody(), HasSubstr(expected.body));
    }
    server_.setLegalPageOutcome(WalletOutcome::truncatedBody());
    const auto cut = wallet_->get(WalletServer::legalPagePath("US", "en", "TermsAndConditions"));
    // A truncated answer may reach the client as no result or as a partial body. Both pass, as
    // long as the closing tag did not arrive.
    EXPECT_FALSE(cut && cut->body.find("</html>") != std::string::npos) << "the page was cut off";
}

TEST_F(WalletPagesTest, AStalledLegalPageWaitsUntilTheStallEnds) {
    server_.setLegalPageOutcome(WalletOutcome::stall(30s));
    // The request blocks until the stall is over, so it runs on its own thread with its own client
    // while the test thread goes on to steer the server.
    auto answer = std::async(std::launch::async, [this] {
        return testsupport::trustingTestPKI("127.0.0.1", server_.port())
            ->get(WalletServer::legalPagePath("US", "en", "PrivacyPolicy"));
    });
    // Without this wait, the timeout checked next could simply mean that the request had not
    // reached the server yet.
    ASSERT_TRUE(server_.server().waitForRequests(1, 5s));
    EXPECT_EQ(answer.wait_for(200ms), std::future_status::timeout) << "held while the stall lasts";
    server_.setLegalPageOutcome(WalletOutcome());
    server_.endStalls();
    // The stall was set to 30 seconds, so an answer within 5 seconds shows that endStalls released
    // the request early.
    ASSERT_EQ(answer.wait_for(5s), std::future_status::ready);
    const auto page = answer.get();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_THAT(page->body, HasSubstr("<h1>Privacy Policy</h1>"));
}

}  // namespace
