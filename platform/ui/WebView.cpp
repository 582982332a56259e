#include "platform/ui/WebView.h"

#include "platform/foundation/InternalException.h"
#include "platform/ui/MainThread.h"

namespace platform::ui {

Error WebView::defaultLoadError() {
    return Error::withDescription("NSURLErrorDomain", -1003,
                                  "A server with the specified hostname could not be found.");
}

std::shared_ptr<WebView> WebView::create(Rect frame, std::shared_ptr<WebViewConfiguration> configuration) {
    return std::make_shared<WebView>(frame, std::move(configuration));
}

WebView::WebView(Rect frame, std::shared_ptr<WebViewConfiguration> configuration)
    : View(frame), configuration_(configuration ? std::move(configuration) : WebViewConfiguration::create()) {}

std::shared_ptr<WebNavigation> WebView::load(const WebRequest& request) {
    requireMainThread("WebView::load");
    loadedRequest_ = request;
    loading_ = true;
    return std::make_shared<WebNavigation>(request.url);
}

void WebView::loadHTMLString(std::string html, std::optional<URL> baseURL) {
    requireMainThread("WebView::loadHTMLString");
    html_ = std::move(html);
    if (baseURL) {
        loadedRequest_ = WebRequest{*baseURL};
    }
    loading_ = true;
}

std::optional<URL> WebView::url() const {
    if (committed_) {
        return committed_;
    }
    if (loadedRequest_) {
        return loadedRequest_->url;
    }
    return std::nullopt;
}

void WebView::inject(UserScript::InjectionTime time) {
    for (const auto& script : configuration_->userContentController()->userScripts()) {
        if (script.injectionTime == time) {
            injected_.push_back(script);
        }
    }
}

void WebView::simulateNavigation(const URL& url, PageOutcome outcome, std::optional<Error> error, NavigationType type) {
    requireMainThread("WebView::simulateNavigation");
    auto self = sharedAs<WebView>();
    std::size_t page = pages_.size();
    pages_.push_back({url, type, std::nullopt, outcome, false});
    loading_ = true;
    auto navigation = std::make_shared<WebNavigation>(url);
    NavigationAction action{WebRequest{url}, type, true};
    auto decided = std::make_shared<bool>(false);
    std::weak_ptr<WebView> weak = self;
    auto handler = [weak, page, navigation, error, decided](NavigationActionPolicy policy) {
        if (*decided) {
            throw InternalException("NSInternalInconsistencyException",
                                    "the navigation decision handler was called more than once");
        }
        *decided = true;
        auto view = weak.lock();
        if (!view) {
            return;
        }
        view->pages_[page].policy = policy;
        if (policy == NavigationActionPolicy::Cancel) {
            view->pages_[page].ended = true;
            view->loading_ = false;
            return;
        }
        view->proceed(page, navigation, error);
    };
    if (auto d = delegate_.lock()) {
        d->decidePolicyForNavigationAction(*this, action, handler);
    } else {
        handler(NavigationActionPolicy::Allow);
    }
}

void WebView::proceed(std::size_t page, const std::shared_ptr<WebNavigation>& navigation, std::optional<Error> error) {
    auto self = sharedAs<WebView>();
    auto outcome = pages_[page].outcome;
    if (auto d = delegate_.lock()) {
        d->didStartProvisionalNavigation(*this, *navigation);
    }
    if (outcome == PageOutcome::FailProvisional) {
        loading_ = false;
        pages_[page].ended = true;
        if (auto d = delegate_.lock()) {
            d->didFailProvisionalNavigation(*this, *navigation, error.value_or(defaultLoadError()));
        }
        return;
    }
    committed_ = navigation->url();
    injected_.clear();
    inject(UserScript::InjectionTime::AtDocumentStart);
    if (auto d = delegate_.lock()) {
        d->didCommitNavigation(*this, *navigation);
    }
    if (outcome == PageOutcome::Fail) {
        loading_ = false;
        pages_[page].ended = true;
        if (auto d = delegate_.lock()) {
            d->didFailNavigation(*this, *navigation, error.value_or(defaultLoadError()));
        }
        return;
    }
    inject(UserScript::InjectionTime::AtDocumentEnd);
    loading_ = false;
    pages_[page].ended = true;
    if (auto d = delegate_.lock()) {
        d->didFinishNavigation(*this, *navigation);
    }
}

std::string WebView::dumpDescription() const {
    auto current = url();
    return "url=\"" + (current ? current->absoluteString() : std::string()) + "\"" + (loading_ ? " loading" : "");
}

}  // namespace platform::ui
