// A web view stand-in: pages are fetched but never drawn or run.
//
// load(request) reaches its page later on the main queue, as the platform's
// view does, so a delegate set right after load() hears every event. The
// navigation delegate is first asked for the policy
// (decidePolicyForNavigationAction, navigation type Other; its decision
// handler may be called at once or later, exactly once); an allowed page then
// starts (didStartProvisionalNavigation) and:
//  - an http(s) URL is fetched through a URL session (the request's method,
//    headers and time-out; the system's trust). Any HTTP status arrives as a
//    page, the server's 404 or 503 page included (didCommitNavigation, then
//    didFinishNavigation; statusCode() tells which); no answer (a refused or
//    reset connection, an untrusted server, a time-out) fails it before it
//    arrives (didFailProvisionalNavigation with the URL session's error); an
//    answer cut off after its headers fails it after it began
//    (didCommitNavigation, then didFailNavigation). A server that keeps its
//    answer keeps the page loading, provisional, until it answers or the
//    request's time-out ends it;
//  - any other URL (file:, about:, a custom scheme) fails at once, in the
//    same turn and without fetching: didFailProvisionalNavigation with
//    NSURLErrorDomain -1002 "unsupported URL".
//
// Tests drive the pages a view reaches after that (links, redirects of a
// challenge page) with simulateNavigation(url, outcome), synchronously: the
// same policy question and then the outcome asked for. StayLoading commits
// the page and keeps it loading until finishLoading() or failLoading().
//
// A cancelled page, and a page left by a new load(), a new simulated page or
// stopLoading(), reports nothing more. The configuration's user scripts are
// injected into each committed page: at-document-start ones at commit,
// at-document-end ones at finish; injectedScripts() lists those of the
// current page.
//
// The navigation delegate is held weakly, as on the platform.
//
// Thread-safety: main thread only. The fetch completes on the URL session's
// queue and hands its result to the main queue.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/ui/View.h"
#include "platform/ui/WebNavigation.h"
#include "platform/ui/WebViewConfiguration.h"

namespace platform {
class URLSessionDataTask;
}

namespace platform::ui {

class WebView;

// Every operation is optional; the default policy allows.
class WebNavigationDelegate {
public:
    virtual ~WebNavigationDelegate() = default;
    virtual void decidePolicyForNavigationAction(WebView& /*webView*/, const NavigationAction& /*action*/,
                                                 std::function<void(NavigationActionPolicy)> decisionHandler) {
        decisionHandler(NavigationActionPolicy::Allow);
    }
    virtual void didStartProvisionalNavigation(WebView& /*webView*/, const WebNavigation& /*navigation*/) {}
    virtual void didCommitNavigation(WebView& /*webView*/, const WebNavigation& /*navigation*/) {}
    virtual void didFinishNavigation(WebView& /*webView*/, const WebNavigation& /*navigation*/) {}
    virtual void didFailProvisionalNavigation(WebView& /*webView*/, const WebNavigation& /*navigation*/,
                                              const Error& /*error*/) {}
    virtual void didFailNavigation(WebView& /*webView*/, const WebNavigation& /*navigation*/, const Error& /*error*/) {}
};

class WebView : public View {
public:
    // How a page ends once allowed. StayLoading: it commits and stays
    // loading until finishLoading() or failLoading().
    enum class PageOutcome { Finish = 0, FailProvisional = 1, Fail = 2, StayLoading = 3 };

    // One page, as it went.
    struct PageRecord {
        URL url;
        NavigationType navigationType;
        std::optional<NavigationActionPolicy> policy;  // nothing until decided
        // As asked for a simulated page; for a fetched or held page, how it
        // ended once it has (StayLoading while a held page is loading).
        PageOutcome outcome;
        bool ended = false;             // the outcome has been reported
        std::optional<int> statusCode;  // the HTTP status of a fetched page that arrived
    };

    // The error a failing simulated page reports when the test gives none:
    // the platform's "cannot find host" of its URL-loading domain.
    static Error defaultLoadError();

    static std::shared_ptr<WebView> create(Rect frame = {},
                                           std::shared_ptr<WebViewConfiguration> configuration = nullptr);

    explicit WebView(Rect frame = {}, std::shared_ptr<WebViewConfiguration> configuration = nullptr);
    ~WebView() override;

    const std::shared_ptr<WebViewConfiguration>& configuration() const { return configuration_; }
    void setNavigationDelegate(std::weak_ptr<WebNavigationDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<WebNavigationDelegate> navigationDelegate() const { return delegate_.lock(); }

    // Records the request and reaches its page later on the main queue (see
    // the header comment). Answers the navigation every event of the page
    // carries.
    std::shared_ptr<WebNavigation> load(const WebRequest& request);
    void loadHTMLString(std::string html, std::optional<URL> baseURL);
    // Leaves the page being loaded: its fetch is cancelled and it reports
    // nothing more.
    void stopLoading();

    // The last request given to load(); nothing before.
    const std::optional<WebRequest>& loadedRequest() const { return loadedRequest_; }
    const std::string& loadedHTML() const { return html_; }
    // The URL of the current (committed) page, else of the last load().
    std::optional<URL> url() const;
    bool isLoading() const { return loading_; }
    // The HTTP status and the body of the current page when it was fetched.
    std::optional<int> statusCode() const { return statusCode_; }
    const std::string& pageContent() const { return content_; }
    // The user scripts injected into the current page, in order.
    const std::vector<UserScript>& injectedScripts() const { return injected_; }
    const std::vector<PageRecord>& pageHistory() const { return pages_; }

    // The web view reaches `url` (see the header comment). A decision
    // handler called twice throws InternalException.
    void simulateNavigation(const URL& url, PageOutcome outcome = PageOutcome::Finish,
                            std::optional<Error> error = std::nullopt,
                            NavigationType type = NavigationType::LinkActivated);
    // The page held by StayLoading finishes (didFinishNavigation), or fails
    // after it began (didFailNavigation with `error`, defaultLoadError()
    // when none). False, and nothing reported, when no page is held.
    bool finishLoading();
    bool failLoading(std::optional<Error> error = std::nullopt);

    std::string dumpDescription() const override;

private:
    struct Fetched;

    // Starts page `page` of the current load: asks the policy, then runs
    // `proceed` when allowed.
    void decide(std::size_t page, const NavigationAction& action, std::function<void(WebView&)> proceed);
    void proceed(std::size_t page, const std::shared_ptr<WebNavigation>& navigation, std::optional<Error> error);
    void startLoad(const WebRequest& request, const std::shared_ptr<WebNavigation>& navigation);
    void fetch(std::size_t page, const WebRequest& request, const std::shared_ptr<WebNavigation>& navigation);
    void arrive(std::size_t page, const std::shared_ptr<WebNavigation>& navigation, Fetched fetched);
    // Leaves whatever page is loading, so that it reports nothing more.
    void leaveCurrentPage();
    std::size_t addPage(const URL& url, NavigationType type, PageOutcome outcome);
    void commit(std::size_t page, const std::shared_ptr<WebNavigation>& navigation);
    // Reports how the page ended; `error` (non-null) for the failures.
    void end(std::size_t page, const WebNavigation& navigation, PageOutcome outcome, const Error* error);
    void inject(UserScript::InjectionTime time);
    // Finishes the held page, or fails it with `error`.
    bool endHeldPage(const char* caller, const std::optional<Error>& error);

    std::shared_ptr<WebViewConfiguration> configuration_;
    std::weak_ptr<WebNavigationDelegate> delegate_;
    std::optional<WebRequest> loadedRequest_;
    std::string html_;
    std::optional<URL> committed_;
    std::optional<int> statusCode_;
    std::string content_;
    bool loading_ = false;
    std::vector<UserScript> injected_;
    std::vector<PageRecord> pages_;
    // Counts the pages started; an event of an earlier one is dropped.
    std::uint64_t generation_ = 0;
    std::shared_ptr<URLSessionDataTask> task_;
    // The page held by StayLoading.
    std::optional<std::size_t> held_;
    std::shared_ptr<WebNavigation> heldNavigation_;
};

}  // namespace platform::ui
