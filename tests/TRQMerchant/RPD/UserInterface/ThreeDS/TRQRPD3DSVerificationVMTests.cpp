/*
 * Checks how the pages reached in a 3-D Secure web view decide the result given to the caller.
 * start() builds a view model, attaches it to a container and usually waits for the step-up page;
 * the tests then simulate navigations and read what the callback stored in `delivered`. Page
 * outcomes are reported later through the main queue, so the loop has to run before they can be
 * seen, whereas the back action delivers at once. A verification reports one result, and its web
 * view stays in the container afterwards.
 */
#include "TRQMerchant/RPD/UserInterface/ThreeDS/TRQRPD3DSVerificationVM.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TRQMerchant/RPD/UserInterface/ThreeDS/TRQRPD3DSVerificationHandler.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQConstants.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "platform/foundation/InternalException.h"
#include "platform/foundation/RunLoop.h"
#include "platform/security/Certificate.h"
#include "platform/security/testing/TrustAnchorsForTesting.h"
#include "sandbox/WalletServer.h"
#include "tests/platform/ui/UITestFixture.h"
#include "tests/support/RunLoopHelpers.h"
#include "tests/support/SandboxServer.h"
#include "tests/support/TestPKI.h"

namespace {

using Code = TRQRPD3DSResultCode;
using Flow = TRQRPD3DSFlowType;
using platform::ui::WebView;

// The parsed value is dereferenced unchecked, so pass only text that parses as a URL.
platform::URL url(const std::string& text) { return *platform::URL::fromString(text); }

// The thread is noted inside the callback, because it can no longer be found out when the test
// looks at the result.
struct Delivered {
    std::shared_ptr<TRQRPD3DSResult> result;
    bool onMain;
};

// A step-up page on a loopback HTTPS server, a container in the window, and
// the results the caller receives.
class ThreeDSVerificationTest : public uitest::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        platform::TrustAnchorsForTesting::setAdditionalSystemAnchors(
            {platform::Certificate::fromDER(testsupport::testPKI().rootCA().der)});
        server.get(std::string(sandbox::WalletServer::kStepUpPath),
                   [this](const sandbox::Request& request, sandbox::Response& response) {
                       // The count and the query are both set before the response goes out, so a
                       // test that has waited for the page to load finds them in place.
                       ++stepUpFetches;
                       std::lock_guard lock(queryMutex);
                       stepUpQuery = request.get_param_value("transactionId");
                       response.set_content("<html><head></head><body>challenge</body></html>", "text/html");
                   });
        container = platform::ui::View::create({0, 0, 320, 480});
        window->addSubview(container);
    }
    void TearDown() override {
        // The callback writes to `delivered` through the fixture pointer, so the view model is let
        // go here, while the fixture's members still exist.
        viewModel.reset();
        container.reset();
        UITest::TearDown();
        platform::TrustAnchorsForTesting::setAdditionalSystemAnchors({});
    }

    std::string stepUpURL() const {
        // The fixed transactionId lets a test prove that the query string reaches the server,
        // where T7 is read back.
        return server.baseURL() + std::string(sandbox::WalletServer::kStepUpPath) + "?transactionId=T7";
    }
    std::string page(const std::string& path) const { return server.baseURL() + path; }

    // Makes the view model and starts it; `loaded` waits for the step-up page.
    void start(Flow flow, std::optional<std::string> stepUp, bool loaded = true) {
        // May be called repeatedly in one test: the new view model replaces the old one, but
        // `delivered` is not cleared, so a looping test does that itself. The ASSERT lines below
        // end only this function; the calling test carries on after them.
        viewModel = TRQRPD3DSVerificationVM::initWithCheckout3DSUrl(
            std::move(stepUp), flow, [this](const std::shared_ptr<TRQRPD3DSResult>& result) {
                delivered.push_back({result, platform::RunLoop::isMainThread()});
            });
        viewModel->initiate3DSWithContainer(container);
        if (loaded) {
            // web() is tested first because it gives null until a web view is in the container.
            ASSERT_TRUE(testsupport::waitOnMain([this] { return web() && !web()->isLoading(); }));
            ASSERT_EQ(web()->statusCode(), 200);
        }
    }
    // The web view of the last verification started.
    std::shared_ptr<WebView> web() const {
        const auto& children = container->subviews();
        // Searched from the back, since a later verification adds its web view after those that
        // earlier ones left in the same container.
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            if (auto found = std::dynamic_pointer_cast<WebView>(*child)) {
                return found;
            }
        }
        return nullptr;
    }

    testsupport::HttpsSandbox server;
    std::shared_ptr<platform::ui::View> container;
    std::shared_ptr<TRQRPD3DSVerificationVM> viewModel;
    std::vector<Delivered> delivered;
    // Written on the server's thread.
    std::atomic<int> stepUpFetches{0};
    std::mutex queryMutex;
    std::string stepUpQuery;
};

TEST_F(ThreeDSVerificationTest, TheStepUpPageLoadsAndASuccessPageEndsTheVerificationOnce) {
    start(Flow::checkout, stepUpURL());
    EXPECT_EQ(stepUpFetches, 1);
    {
        std::lock_guard lock(queryMutex);
        EXPECT_EQ(stepUpQuery, "T7");
    }
    EXPECT_EQ(web()->injectedScripts().size(), 1u);
    EXPECT_TRUE(delivered.empty());

    // The address has the form of an outcome page, but "pending" decides nothing, so the
    // verification goes on and the handler stays in place for the next page.
    web()->simulateNavigation(url(page("/switch/3dswidget?fdstatus=pending")));
    testsupport::drainMain();
    EXPECT_TRUE(delivered.empty()) << "no outcome yet";

    web()->simulateNavigation(url(page("/switch/3dswidget?fdstatus=success")));
    EXPECT_TRUE(delivered.empty()) << "reported later, on the main queue";
    testsupport::drainMain();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_TRUE(delivered[0].onMain);
    EXPECT_EQ(delivered[0].result->trqRPD3DSResult, Code::success);
    EXPECT_FALSE(delivered[0].result->error);
    // Once the result is out, the view model drops its handler and the web view has no navigation
    // delegate. That is why the failure page and the back action below add no second result.
    EXPECT_FALSE(viewModel->obj3DSVerificationHandler());
    EXPECT_EQ(web()->navigationDelegate(), nullptr) << "later pages are not examined";

    web()->simulateNavigation(url(page("/switch/3dswidget?fdstatus=failure")));
    viewModel->performBackAction();
    testsupport::drainMain();
    EXPECT_EQ(delivered.size(), 1u);
    EXPECT_EQ(web()->superview(), container) << "the screen does not close itself";
}

TEST_F(ThreeDSVerificationTest, OutcomesBecomeTheCallersErrors) {
    struct Case {
        Flow flow;
        std::string path;
        std::optional<std::string> text;  // nothing: no error
        std::optional<std::string> transaction;
    };
    // A failure status and a completion page without parameters both give the verification text,
    // while "/null" gives the communication text. In the last row success=true leaves the error
    // empty, transactionId=T1 is passed on, and pairingTransactionId=null, the word itself, counts
    // as no pairing id.
    const Case cases[] = {
        {Flow::checkout,
         "/3dswidget?fdstatus=failure",
         TRQUtils::localizedStringForKey("trq_rpd_3DS_verification_error"),
         {}},
        {Flow::registerWallet,
         "/3dsAuthenticationCompletion.jsp",
         TRQUtils::localizedStringForKey("trq_rpd_3DS_verification_error"),
         {}},
        {Flow::addCard, "/null", TRQUtils::localizedStringForKey("sdk_err_communication_failure"), {}},
        {Flow::addCard, "/3dsAuthenticationCompletion.jsp?success=true&pairingTransactionId=null&transactionId=T1",
         std::nullopt, "T1"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.path);
        // Cleared before each start, so that delivered[0] below belongs to this case and the wait
        // does not end on the previous case's result.
        delivered.clear();
        start(each.flow, stepUpURL());
        web()->simulateNavigation(url(page(each.path)));
        ASSERT_TRUE(testsupport::waitOnMain([this] { return !delivered.empty(); }));
        const auto& result = *delivered[0].result;
        EXPECT_EQ(result.trqRPD3DSFlowType, each.flow);
        EXPECT_EQ(result.transactionId, each.transaction);
        EXPECT_FALSE(result.pairingTransactionID);
        // Fatal on a mismatch, because the checks below dereference the error whenever a text is
        // expected.
        ASSERT_EQ(result.error.has_value(), each.text.has_value());
        if (each.text) {
            EXPECT_EQ(result.error->domain(), TRQMerchantErrorDomain);
            // The three failing cases share one code, so the localized description is what tells a
            // failed verification from a communication failure.
            EXPECT_EQ(result.error->code(), 10000);
            EXPECT_EQ(result.error->localizedDescription(), *each.text);
        }
    }
}

TEST_F(ThreeDSVerificationTest, APageThatFailsBeforeLoadingIsACommunicationFailure) {
    start(Flow::checkout, stepUpURL());
    // This address carries no outcome of its own, so the result can come only from the failed
    // load. It is reported as Code::error, not as Code::failure, which stands for a verification
    // the page itself declared failed.
    web()->simulateNavigation(url(page("/bank/acs")), WebView::PageOutcome::FailProvisional);
    testsupport::drainMain();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].result->trqRPD3DSResult, Code::error);
    ASSERT_TRUE(delivered[0].result->error);
    EXPECT_EQ(delivered[0].result->error->code(), 10000);
    EXPECT_EQ(delivered[0].result->error->localizedDescription(),
              TRQUtils::localizedStringForKey("sdk_err_communication_failure"));
}

TEST_F(ThreeDSVerificationTest, APageElsewhereCannotEndTheVerification) {
    start(Flow::checkout, stepUpURL());
    // Both addresses have the path and query of a success page. The first names another host; the
    // second uses plain http and another port. Matching on path and query alone would let either
    // of them end the verification.
    web()->simulateNavigation(url("https://elsewhere.test/3dswidget?fdstatus=success"));
    web()->simulateNavigation(url("http://127.0.0.1:1/3dswidget?fdstatus=success"));
    testsupport::drainMain();
    EXPECT_TRUE(delivered.empty());
    // The handler is still held and its result is still undecided, so a genuine outcome page could
    // yet finish this verification.
    ASSERT_TRUE(viewModel->obj3DSVerificationHandler());
    EXPECT_EQ(viewModel->obj3DSVerificationHandler()->result()->trqRPD3DSResult, Code::continueVerification);
}

TEST_F(ThreeDSVerificationTest, OnlyTheFirstOfTwoReportsReachesTheCaller) {
    start(Flow::checkout, stepUpURL());
    // Both pages are examined before the main queue runs the first report.
    web()->simulateNavigation(url(page("/3dswidget?fdstatus=failure")));
    web()->simulateNavigation(url(page("/3dswidget?fdstatus=success")));
    testsupport::drainMain();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].result->trqRPD3DSResult, Code::failure) << "the first report, unchanged by the second";
}

TEST_F(ThreeDSVerificationTest, BackGivesTheBackErrorOnceAndKeepsTheScreen) {
    // Does not wait for the page, so back is pressed while the step-up request may still be under
    // way.
    start(Flow::registerWallet, stepUpURL(), false);
    viewModel->performBackAction();
    // No draining in between: the back action calls the caller directly, unlike the page outcomes,
    // which go through the main queue.
    ASSERT_EQ(delivered.size(), 1u);
    const auto& result = *delivered[0].result;
    // A new result starts as a success and back does not change that; it only sets the error.
    // Callers therefore have to look at the error and not at the result code alone.
    EXPECT_EQ(result.trqRPD3DSResult, Code::success);
    EXPECT_EQ(result.trqRPD3DSFlowType, Flow::registerWallet);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->domain(), TRQMerchantErrorDomain);
    // Code 10003 with an empty description sets the user's own back apart from the failures, which
    // use 10000 and carry a text.
    EXPECT_EQ(result.error->code(), 10003);
    EXPECT_EQ(result.error->localizedDescription(), "");
    EXPECT_FALSE(viewModel->obj3DSVerificationHandler());

    // The step-up page arriving and a page failing afterwards change nothing.
    testsupport::waitOnMain([this] { return web() && !web()->isLoading(); });
    web()->simulateNavigation(url(page("/null")));
    viewModel->performBackAction();
    testsupport::drainMain();
    EXPECT_EQ(delivered.size(), 1u);
    EXPECT_EQ(web()->superview(), container);
}

TEST_F(ThreeDSVerificationTest, AStepUpURLThatIsAbsentOrNotHttpsIsNeverLoaded) {
    // No URL, an empty one, a plain-http one and text that is no URL must all end alike: one
    // communication failure, and a web view that exists but was given no request.
    const std::optional<std::string> urls[] = {
        std::nullopt, "", "http://127.0.0.1:" + std::to_string(server.port()) + "/wallet/3ds/stepup", "not a url"};
    for (const auto& each : urls) {
        SCOPED_TRACE(each.value_or("(none)"));
        delivered.clear();
        start(Flow::checkout, each, false);
        // Draining first makes the check hold whether the failure is delivered directly or through
        // the main queue.
        testsupport::drainMain();
        ASSERT_EQ(delivered.size(), 1u);
        ASSERT_TRUE(delivered[0].result->error);
        EXPECT_EQ(delivered[0].result->error->code(), 10000);
        EXPECT_EQ(delivered[0].result->error->localizedDescription(),
                  TRQUtils::localizedStringForKey("sdk_err_communication_failure"));
        ASSERT_TRUE(web());
        EXPECT_FALSE(web()->loadedRequest());
    }
    // The counter is not reset between passes, so zero here covers the whole loop.
    EXPECT_EQ(stepUpFetches, 0);
}

TEST(TRQRPD3DSVerificationVM, TheFactoryKeepsItsValuesAndPlainInitIsRefused) {
    // A null callback is accepted here; the verification is not started, so there is no result to
    // hand over.
    const auto viewModel =
        TRQRPD3DSVerificationVM::initWithCheckout3DSUrl("https://acs.test/s", Flow::addCard, nullptr);
    EXPECT_EQ(viewModel->checkout3DSUrl(), "https://acs.test/s");
    EXPECT_EQ(viewModel->flowType3DS(), Flow::addCard);
    EXPECT_EQ(viewModel->navigationTitleText(), TRQUtils::localizedStringForKey("trq_rpd_3DS_verification_title"));
    // The handler comes into being with initiate3DSWithContainer, not with the factory.
    EXPECT_FALSE(viewModel->obj3DSVerificationHandler());
    try {
        TRQRPD3DSVerificationVM::init();
        // Reached only if init() returns normally; FAIL then ends the test. The reason checked
        // below has to name the factory that callers should use instead.
        FAIL() << "init must throw";
    } catch (const platform::InternalException& exception) {
        EXPECT_EQ(exception.name(), "Internal Exception");
        EXPECT_NE(exception.reason().find("initWithCheckout3DSUrl:with3DSFlowType:handle3DSResult:"),
                  std::string::npos);
    }
}

// The success default explains why a result made by the back action reads as a success beside its
// error.
TEST(TRQRPD3DSResult, ANewResultIsASuccessOfItsFlowType) {
    EXPECT_EQ(TRQRPD3DSResult::init()->trqRPD3DSFlowType, Flow::checkout);
    const auto result = TRQRPD3DSResult::initWith3DSFlowType(Flow::registerAndCheckout);
    EXPECT_EQ(result->trqRPD3DSResult, Code::success);
    EXPECT_EQ(result->trqRPD3DSFlowType, Flow::registerAndCheckout);
    EXPECT_FALSE(result->error);
    // Pins the underlying numbers, so inserting or reordering enumerators ahead of these two fails
    // here.
    EXPECT_EQ(static_cast<std::uint64_t>(Flow::registerAndCheckout), 3u);
    EXPECT_EQ(static_cast<std::uint64_t>(Code::continueVerification), 3u);
}

}  // namespace
