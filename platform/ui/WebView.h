// A web view stand-in: no page is fetched or drawn. load() records the
// request; a test then drives each page the view would reach with
// simulateNavigation(url): the navigation delegate is asked for the policy
// (decidePolicyForNavigationAction, whose decision handler may be called
// at once or later, exactly once), and an allowed page starts
// (didStartProvisionalNavigation) and then finishes (didCommitNavigation,
// didFinishNavigation), fails before it arrives
// (didFailProvisionalNavigation) or fails after it began (didCommit...,
// didFailNavigation), as the test asks. A cancelled page reports nothing
// more. The configuration's user scripts are injected into each committed
// page: at-document-start ones at commit, at-document-end ones at finish;
// injectedScripts() lists those of the current page.
//
// The navigation delegate is held weakly, as on the platform.
//
// Thread-safety: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/ui/View.h"
#include "platform/ui/WebNavigation.h"
#include "platform/ui/WebViewConfiguration.h"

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
    // How a simulated page ends once allowed.
    enum class PageOutcome { Finish, FailProvisional, Fail };

    // One simulated page, as it went.
    struct PageRecord {
        URL url;
        NavigationType navigationType;
        std::optional<NavigationActionPolicy> policy;  // nothing until decided
        PageOutcome outcome;
        bool ended = false;  // the outcome has been reported
    };

    // The error a failing page reports when the test gives none: the
    // platform's "cannot find host" of its URL-loading domain.
    static Error defaultLoadError();

    static std::shared_ptr<WebView> create(Rect frame = {},
                                           std::shared_ptr<WebViewConfiguration> configuration = nullptr);

    explicit WebView(Rect frame = {}, std::shared_ptr<WebViewConfiguration> configuration = nullptr);

    const std::shared_ptr<WebViewConfiguration>& configuration() const { return configuration_; }
    void setNavigationDelegate(std::weak_ptr<WebNavigationDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<WebNavigationDelegate> navigationDelegate() const { return delegate_.lock(); }

    // Records the request (nothing is asked or fetched; see the header
    // comment) and answers the navigation it stands for.
    std::shared_ptr<WebNavigation> load(const WebRequest& request);
    void loadHTMLString(std::string html, std::optional<URL> baseURL);
    void stopLoading() { loading_ = false; }

    // The last request given to load(); nothing before.
    const std::optional<WebRequest>& loadedRequest() const { return loadedRequest_; }
    const std::string& loadedHTML() const { return html_; }
    // The URL of the current (committed) page, else of the last load().
    std::optional<URL> url() const;
    bool isLoading() const { return loading_; }
    // The user scripts injected into the current page, in order.
    const std::vector<UserScript>& injectedScripts() const { return injected_; }
    const std::vector<PageRecord>& pageHistory() const { return pages_; }

    // The web view reaches `url` (see the header comment). A decision
    // handler called twice throws InternalException.
    void simulateNavigation(const URL& url, PageOutcome outcome = PageOutcome::Finish,
                            std::optional<Error> error = std::nullopt,
                            NavigationType type = NavigationType::LinkActivated);

    std::string dumpDescription() const override;

private:
    void proceed(std::size_t page, const std::shared_ptr<WebNavigation>& navigation, std::optional<Error> error);
    void inject(UserScript::InjectionTime time);

    std::shared_ptr<WebViewConfiguration> configuration_;
    std::weak_ptr<WebNavigationDelegate> delegate_;
    std::optional<WebRequest> loadedRequest_;
    std::string html_;
    std::optional<URL> committed_;
    bool loading_ = false;
    std::vector<UserScript> injected_;
    std::vector<PageRecord> pages_;
};

}  // namespace platform::ui
