/*
 * Loads pages into a web view and compares the order of its delegate events with what is expected.
 * Pages come from a local HTTPS server whose routes answer normally, with an error status, break
 * off or hold back their answer; the last test simulates navigations without any fetch. load()
 * returns before an event is delivered, and the events then arrive on the main queue, so the tests
 * run that queue until the page has ended and read the log afterwards. A held route waits on a
 * flag that the fixture shares with the server's handler under a mutex.
 */
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/foundation/URL.h"
#include "platform/net/URLError.h"
#include "platform/security/Certificate.h"
#include "platform/security/testing/TrustAnchorsForTesting.h"
#include "platform/ui/WebView.h"
#include "tests/platform/ui/UITestFixture.h"
#include "tests/support/RunLoopHelpers.h"
#include "tests/support/SandboxServer.h"
#include "tests/support/TestPKI.h"

namespace {

using namespace std::chrono_literals;
using namespace platform::ui;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The text must be a valid URL, since the result is used without a check.
platform::URL url(const std::string& text) { return *platform::URL::fromString(text); }

// Logs each event with its page's path, the navigation's identity checked
// against the one load() answered.
class EventLog : public WebNavigationDelegate {
public:
    // The entry is written before decide() is called, so it stands ahead of whatever the decision
    // sets off. The cancel flag is read at this moment, which lets a test set it at any time
    // before the main queue reaches the navigation.
    void decidePolicyForNavigationAction(WebView&, const NavigationAction& action,
                                         std::function<void(NavigationActionPolicy)> decide) override {
        log.push_back("decide " + action.request.url.path() +
                      (action.navigationType == NavigationType::Other ? " other" : " link"));
        decide(cancelAll ? NavigationActionPolicy::Cancel : NavigationActionPolicy::Allow);
    }
    void didStartProvisionalNavigation(WebView& view, const WebNavigation& n) override { record("start", view, n); }
    void didCommitNavigation(WebView& view, const WebNavigation& n) override { record("commit", view, n); }
    void didFinishNavigation(WebView& view, const WebNavigation& n) override { record("finish", view, n); }
    // The code goes into the log line, so one comparison covers both order and cause. The error
    // itself is kept for checks of its domain and description.
    void didFailProvisionalNavigation(WebView& view, const WebNavigation& n, const platform::Error& e) override {
        record("failProvisional " + std::to_string(e.code()), view, n);
        errors.push_back(e);
    }
    void didFailNavigation(WebView& view, const WebNavigation& n, const platform::Error& e) override {
        record("fail " + std::to_string(e.code()), view, n);
        errors.push_back(e);
    }

    // The loading state is read during the callback. An entry without the suffix, as for a finish,
    // therefore shows that the view had stopped loading before it told its delegate. A navigation
    // other than the expected one adds a line of its own, which breaks the exact comparison of the
    // log; with no expected navigation set, that check is skipped.
    void record(const std::string& event, WebView& view, const WebNavigation& n) {
        log.push_back(event + " " + n.url().path() + (view.isLoading() ? " loading" : ""));
        if (expected && &n != expected.get()) {
            log.push_back("another navigation");
        }
    }

    std::vector<std::string> log;
    std::vector<platform::Error> errors;
    // Holding the navigation keeps its address from being reused, so comparing addresses is enough
    // to tell navigations apart.
    std::shared_ptr<WebNavigation> expected;
    bool cancelAll = false;
};

// Owns the server, the web view and the log, and the flag that opens the held route. The log is
// shared by all loads of a test, so a test clears it between pages that it wants to compare
// separately.
class WebViewLoadTest : public uitest::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        // The server's certificate comes from the test PKI, so its root has to count as a system
        // anchor for the fetches to succeed. The setting is static and would outlast the fixture,
        // which is why the tear-down empties it.
        platform::TrustAnchorsForTesting::setAdditionalSystemAnchors(
            {platform::Certificate::fromDER(testsupport::testPKI().rootCA().der)});
        server.get("/page", [](const auto&, auto& out) { out.set_content("<h1>Terms</h1>", "text/html"); });
        // The status is captured by value, because the handler runs long after the loop variable
        // is gone.
        for (int status : {404, 503}) {
            server.get("/status/" + std::to_string(status), [status](const auto&, auto& out) {
                out.status = status;
                out.set_content("<h1>" + std::to_string(status) + "</h1>", "text/html");
            });
        }
        // Breaks the connection before the view has a response, so the load fails while still
        // provisional. The route below sends only part of its body, so the page begins and fails
        // later.
        server.get("/reset", [](const auto&, auto& out) { out.delivery = sandbox::Response::Delivery::reset; });
        server.get("/cut", [](const auto&, auto& out) {
            out.set_content("<html><body>a page cut off halfway</body></html>", "text/html");
            out.delivery = sandbox::Response::Delivery::truncated;
        });
        // Waits until the test releases it. Testing the flag in the wait covers a release that
        // came before the request as well as a spurious wake-up, and the limit of ten seconds
        // keeps a handler from waiting for ever.
        server.get("/held", [this](const auto&, auto& out) {
            std::unique_lock lock(mutex);
            released.wait_for(lock, 10s, [this] { return isReleased; });
            out.set_content("<h1>late</h1>", "text/html");
        });
        web = WebView::create();
        window->addSubview(web);
    }
    // Releasing first lets a handler that is still waiting return now and not only when its ten
    // seconds are over. A test that times out or leaves a held page depends on this.
    void TearDown() override {
        release();
        web.reset();
        UITest::TearDown();
        platform::TrustAnchorsForTesting::setAdditionalSystemAnchors({});
    }
    // The flag is changed under the lock, so a handler cannot miss it between its test and its
    // wait. It stays set, and later requests for the held page are answered at once until a test
    // sets it back.
    void release() {
        std::lock_guard lock(mutex);
        isReleased = true;
        released.notify_all();
    }
    // Loads `path` of the server and, as a screen does, sets the delegate
    // only after load().
    void load(const std::string& path, double timeout = 60) {
        WebRequest request(url(server.baseURL() + path));
        request.timeoutInterval = timeout;
        // The returned navigation is stored before the main queue runs, so the first event already
        // has something to be compared with.
        events->expected = web->load(request);
        web->setNavigationDelegate(events);
    }
    // The page of the last load() has ended.
    bool ended() const { return !web->isLoading(); }

    testsupport::HttpsSandbox server;
    std::shared_ptr<WebView> web;
    std::shared_ptr<EventLog> events = std::make_shared<EventLog>();
    std::mutex mutex;
    std::condition_variable released;
    bool isReleased = false;
};

// An error status is still a page: 404 and 503 commit and finish just as 200 does. Only a broken
// connection counts as a failure, and its kind depends on whether the page had begun: the reset
// one fails provisionally and has no status, while the cut one has committed with 200 and fails
// afterwards.
TEST_F(WebViewLoadTest, FetchedPagesReportTheirEventsInThePlatformsOrder) {
    using platform::URLErrorCode;
    struct Case {
        std::string path;
        std::vector<std::string> events;
        std::optional<int> status;
    };
    const std::string lost = std::to_string(static_cast<int>(URLErrorCode::networkConnectionLost));
    const Case cases[] = {
        {"/page", {"decide /page other", "start /page loading", "commit /page loading", "finish /page"}, 200},
        {"/status/404",
         {"decide /status/404 other", "start /status/404 loading", "commit /status/404 loading", "finish /status/404"},
         404},
        {"/status/503",
         {"decide /status/503 other", "start /status/503 loading", "commit /status/503 loading", "finish /status/503"},
         503},
        {"/reset",
         {"decide /reset other", "start /reset loading", "failProvisional " + lost + " /reset"},
         std::nullopt},
        {"/cut", {"decide /cut other", "start /cut loading", "commit /cut loading", "fail " + lost + " /cut"}, 200},
    };
    // The cases share one web view, so the last entry of its history belongs to the page just
    // loaded. From the second case on the delegate is already set when load() runs, and even so
    // nothing may be logged before the queue is run.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        events->log.clear();
        events->errors.clear();
        load(c.path);
        EXPECT_TRUE(web->isLoading());
        EXPECT_TRUE(events->log.empty()) << "the page is reached later, on the main queue";
        ASSERT_TRUE(testsupport::waitOnMain([this] { return ended(); }));
        EXPECT_THAT(events->log, ElementsAreArray(c.events));
        EXPECT_FALSE(web->isLoading());
        EXPECT_EQ(web->pageHistory().back().statusCode, c.status);
        for (const auto& error : events->errors) {
            EXPECT_EQ(error.domain(), platform::kURLErrorDomain);
        }
    }
    EXPECT_EQ(web->url()->path(), "/cut") << "a page that failed after it began is the current one";
    // After the failures the same view must load again normally, with the status and the content
    // of the new page in place of the old.
    load("/status/404");
    ASSERT_TRUE(testsupport::waitOnMain([this] { return ended(); }));
    EXPECT_EQ(web->statusCode(), 404);
    EXPECT_EQ(web->pageContent(), "<h1>404</h1>");
    EXPECT_EQ(server.lastRequest()->method, "GET");
}

// These addresses still pass through the policy decision and a provisional start before they fail,
// so a delegate sees the same opening as for a fetched page.
TEST_F(WebViewLoadTest, AURLThatIsNotHttpFailsAtOnceWithoutAFetch) {
    for (const std::string address : {"file:///etc/hosts", "merchanthost://fendrel/return", "about:blank"}) {
        SCOPED_TRACE(address);
        events->log.clear();
        events->errors.clear();
        events->expected = web->load(WebRequest(url(address)));
        web->setNavigationDelegate(events);
        // Draining once is enough, because no answer from a server is awaited.
        testsupport::drainMain();
        // The expected path is taken from the same parser the log uses, so the comparison holds
        // for addresses without an ordinary path too.
        const std::string path = url(address).path();
        EXPECT_THAT(events->log, ElementsAre("decide " + path + " other", "start " + path + " loading",
                                             "failProvisional -1002 " + path));
        ASSERT_EQ(events->errors.size(), 1u);
        EXPECT_EQ(events->errors[0].domain(), platform::kURLErrorDomain);
        EXPECT_EQ(events->errors[0].localizedDescription(), "unsupported URL");
        EXPECT_FALSE(web->isLoading());
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(WebViewLoadTest, AServedPageThatKeepsItsAnswerStaysLoadingUntilItArrivesOrTimesOut) {
    load("/held");
    // Once the request has reached the server, the view is truly waiting for an answer and not
    // just for its turn on the queue.
    ASSERT_TRUE(testsupport::waitOnMain([this] { return !server.requests().empty(); }));
    // The condition is never true, so this runs the main queue for the full 200 ms and gives an
    // event that comes too early the chance to show up in the log.
    testsupport::waitOnMain([] { return false; }, 200ms);
    EXPECT_THAT(events->log, ElementsAre("decide /held other", "start /held loading"));
    EXPECT_TRUE(web->isLoading()) << "a screen's indicator stays up meanwhile";
    release();
    ASSERT_TRUE(testsupport::waitOnMain([this] { return ended(); }));
    EXPECT_THAT(events->log,
                ElementsAre("decide /held other", "start /held loading", "commit /held loading", "finish /held"));

    {
        // The release above is still in force and would let the next request through at once. The
        // handler reads the flag on another thread, hence the lock, which is given up before the
        // load begins.
        std::lock_guard lock(mutex);
        isReleased = false;
    }
    events->log.clear();
    // The timeout of 0.3 is far shorter than the ten seconds the handler may wait, so the view
    // gives up first. No response has come by then, which makes it a provisional failure.
    load("/held", 0.3);
    ASSERT_TRUE(testsupport::waitOnMain([this] { return ended(); }));
    EXPECT_THAT(events->log, ElementsAre("decide /held other", "start /held loading", "failProvisional -1001 /held"));
    EXPECT_EQ(events->errors.back().localizedDescription(), "The request timed out.");
    EXPECT_FALSE(web->isLoading());
}

// Covers two ways to give up a page. One cancelled by the policy logs its decision and nothing
// else, neither a start nor a failure; one stopped while it waits for the server keeps the events
// it had and gets no more.
TEST_F(WebViewLoadTest, ACancelledLoadAndALeftPageReportNothingMore) {
    events->cancelAll = true;
    load("/page");
    testsupport::drainMain();
    EXPECT_THAT(events->log, ElementsAre("decide /page other"));
    EXPECT_FALSE(web->isLoading());
    EXPECT_TRUE(server.requests().empty()) << "a cancelled page is never fetched";

    events->cancelAll = false;
    events->log.clear();
    load("/held");
    // Stopping has to hit a request that is under way, so the test waits until the server has seen
    // it.
    ASSERT_TRUE(testsupport::waitOnMain([this] { return !server.requests().empty(); }));
    web->stopLoading();
    EXPECT_FALSE(web->isLoading());
    load("/page");
    ASSERT_TRUE(testsupport::waitOnMain([this] { return ended(); }));
    // The answer to the abandoned page is let go only now, after the next page has finished. The
    // 300 ms of running the queue give it time to arrive, and the exact log shows that it reports
    // nothing.
    release();
    testsupport::waitOnMain([] { return false; }, 300ms);
    EXPECT_THAT(events->log, ElementsAre("decide /held other", "start /held loading", "decide /page other",
                                         "start /page loading", "commit /page loading", "finish /page"));
    EXPECT_EQ(web->url()->path(), "/page");
}

// Simulated navigations call the delegate directly, so no queue is drained here, and they are
// logged as links. No load() is made in this test, so the log has no expected navigation and skips
// the identity check.
TEST_F(WebViewLoadTest, ASimulatedPageStaysLoadingUntilTheTestFinishesOrFailsIt) {
    auto configuration = WebViewConfiguration::create();
    configuration->userContentController()->addUserScript({"end()", UserScript::InjectionTime::AtDocumentEnd, true});
    // The fixture's view is replaced by one with the script in its configuration. The new one is
    // never added to the window, which simulated pages do not need.
    web = WebView::create({}, configuration);
    web->setNavigationDelegate(events);
    EXPECT_FALSE(web->finishLoading()) << "no page is held";

    web->simulateNavigation(url("https://127.0.0.1/terms"), WebView::PageOutcome::StayLoading);
    EXPECT_THAT(events->log, ElementsAre("decide /terms link", "start /terms loading", "commit /terms loading"));
    EXPECT_TRUE(web->isLoading());
    // The script is meant for the end of the document, so a page that is held open has not run it
    // yet. Finishing the page injects it once.
    EXPECT_TRUE(web->injectedScripts().empty());
    EXPECT_TRUE(web->finishLoading());
    EXPECT_THAT(events->log.back(), "finish /terms");
    EXPECT_FALSE(web->isLoading());
    EXPECT_EQ(web->injectedScripts().size(), 1u);
    EXPECT_FALSE(web->finishLoading()) << "a page finishes once";
    // Finishing has used up the held page, so there is nothing left to fail either.
    EXPECT_FALSE(web->failLoading());

    events->log.clear();
    web->simulateNavigation(url("https://127.0.0.1/privacy"), WebView::PageOutcome::StayLoading);
    // The held page had already committed, so the error arrives as an ordinary failure and not as
    // a provisional one. The history then shows the outcome as failed, although the page was
    // started as one that stays loading.
    EXPECT_TRUE(web->failLoading(platform::Error("NSURLErrorDomain", -1005)));
    EXPECT_THAT(events->log, ElementsAre("decide /privacy link", "start /privacy loading", "commit /privacy loading",
                                         "fail -1005 /privacy"));
    EXPECT_EQ(web->pageHistory().back().outcome, WebView::PageOutcome::Fail);

    events->log.clear();
    // Starting another navigation drops the held page without an event for it: the log goes
    // straight from its commit to the decision for the next. The next page fails at once, so no
    // page is held when finishLoading() is called.
    web->simulateNavigation(url("https://127.0.0.1/left"), WebView::PageOutcome::StayLoading);
    web->simulateNavigation(url("https://127.0.0.1/next"), WebView::PageOutcome::FailProvisional);
    EXPECT_FALSE(web->finishLoading()) << "the held page was left for the next";
    EXPECT_THAT(events->log, ElementsAre("decide /left link", "start /left loading", "commit /left loading",
                                         "decide /next link", "start /next loading", "failProvisional -1003 /next"));
    EXPECT_TRUE(server.requests().empty()) << "simulated pages are never fetched";
}

}  // namespace
