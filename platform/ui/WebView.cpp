/*
 * Runs page loads as a chain on the main thread: ask the delegate for a policy, announce the
 * start, commit, end. load() feeds the chain from the network, while simulateNavigation() feeds it
 * a scripted outcome; both share decide(), commit() and end(). Delegate calls and queued callbacks
 * can arrive after the page was left, so each step that waits or calls out remembers generation_
 * and gives up if it has changed. Pages are kept in pages_ and passed along by index.
 */
#include "platform/ui/WebView.h"

#include <algorithm>
#include <cctype>

#include "platform/foundation/InternalException.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/URLError.h"
#include "platform/net/URLSession.h"
#include "platform/ui/MainThread.h"

namespace platform::ui {

namespace {

// Every web view fetches through one session: default settings and the
// system's trust, as the platform's views load pages.
const std::shared_ptr<URLSession>& pageSession() {
    // Leaking the pointer keeps the session usable while other static objects are being destroyed.
    static const auto* session = new std::shared_ptr<URLSession>(URLSession::sessionWithConfiguration(
        URLSessionConfiguration::defaultSessionConfiguration(), nullptr, nullptr));  // never destroyed
    return *session;
}

// Schemes are compared in lower case, so "HTTPS" counts. The unsigned char parameter matters
// because tolower is undefined for negative values.
bool isFetched(const URL& url) {
    std::string scheme = url.scheme();
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme == "http" || scheme == "https";
}

URLRequest pageRequest(const WebRequest& request) {
    URLRequest out(request.url);
    out.setHTTPMethod(request.method);
    for (const auto& [field, value] : request.headers) {
        out.setValue(value, field);
    }
    out.setTimeoutInterval(request.timeoutInterval);
    return out;
}

}  // namespace

// What a page's fetch brought back, handed from the session's queue to the
// main queue.
struct WebView::Fetched {
    std::optional<Bytes> data;
    // Null when the fetch failed before a response came; arrive() then ends the page as a
    // provisional failure.
    HTTPURLResponsePtr response;
    ErrorPtr error;
};

Error WebView::defaultLoadError() {
    return Error::withDescription("NSURLErrorDomain", -1003,
                                  "A server with the specified hostname could not be found.");
}

std::shared_ptr<WebView> WebView::create(Rect frame, std::shared_ptr<WebViewConfiguration> configuration) {
    return std::make_shared<WebView>(frame, std::move(configuration));
}

// A null configuration is replaced by a new one, so inject() can dereference configuration_
// unchecked.
WebView::WebView(Rect frame, std::shared_ptr<WebViewConfiguration> configuration)
    : View(frame), configuration_(configuration ? std::move(configuration) : WebViewConfiguration::create()) {}

// A completion that still runs after the cancel finds its weak pointer expired and does nothing.
WebView::~WebView() {
    if (task_) {
        task_->cancel();
    }
}

// Must run before a new page starts. Raising generation_ makes every callback of the old page
// stale, including policy answers still held by a delegate. Entries in pages_ stay, so indexes
// captured earlier remain valid.
void WebView::leaveCurrentPage() {
    ++generation_;
    if (auto task = std::exchange(task_, nullptr)) {
        task->cancel();
    }
    held_.reset();
    heldNavigation_.reset();
    loading_ = false;
}

// Callers keep the returned index rather than a reference, since a later push_back may move the
// entries. The policy is empty until the delegate has answered.
std::size_t WebView::addPage(const URL& url, NavigationType type, PageOutcome outcome) {
    pages_.push_back({url, type, std::nullopt, outcome, false, std::nullopt});
    loading_ = true;
    return pages_.size() - 1;
}

std::shared_ptr<WebNavigation> WebView::load(const WebRequest& request) {
    requireMainThread("WebView::load");
    leaveCurrentPage();
    loadedRequest_ = request;
    loading_ = true;
    auto navigation = std::make_shared<WebNavigation>(request.url);
    std::weak_ptr<WebView> weak = sharedAs<WebView>();
    // Posting lets the caller receive the navigation before the delegate hears of it. It also
    // merges quick calls: if one load captures generation 5 and a second raises it to 6 in the
    // same turn, the first block sees 5 against 6 and adds no page.
    RunLoop::main().post([weak, generation = generation_, request, navigation] {
        auto view = weak.lock();
        if (view && view->generation_ == generation) {
            view->startLoad(request, navigation);
        }
    });
    return navigation;
}

void WebView::startLoad(const WebRequest& request, const std::shared_ptr<WebNavigation>& navigation) {
    std::size_t page = addPage(request.url, NavigationType::Other, PageOutcome::Finish);
    decide(page, NavigationAction{request, NavigationType::Other, true},
           [page, request, navigation](WebView& view) { view.fetch(page, request, navigation); });
}

void WebView::loadHTMLString(std::string html, std::optional<URL> baseURL) {
    requireMainThread("WebView::loadHTMLString");
    leaveCurrentPage();
    html_ = std::move(html);
    if (baseURL) {
        loadedRequest_ = WebRequest{*baseURL};
    }
    loading_ = true;
}

void WebView::stopLoading() {
    requireMainThread("WebView::stopLoading");
    leaveCurrentPage();
}

std::optional<URL> WebView::url() const {
    // The committed page wins, so during a new load this still gives the old page's URL until
    // commit() replaces it.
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

// Calls `proceed` once the delegate allows the action, at once or later; without a delegate the
// action is allowed immediately. The handler holds the view weakly, so a delegate that stores it
// does not keep the view alive.
void WebView::decide(std::size_t page, const NavigationAction& action, std::function<void(WebView&)> proceed) {
    // The flag is shared because copies of the handler must count as one: a second call through
    // any copy throws, even when the page has been left.
    auto decided = std::make_shared<bool>(false);
    std::weak_ptr<WebView> weak = sharedAs<WebView>();
    auto handler = [weak, page, generation = generation_, decided,
                    proceed = std::move(proceed)](NavigationActionPolicy policy) {
        if (*decided) {
            throw InternalException("NSInternalInconsistencyException",
                                    "the navigation decision handler was called more than once");
        }
        *decided = true;
        auto view = weak.lock();
        if (!view || view->generation_ != generation) {
            return;
        }
        view->pages_[page].policy = policy;
        // A cancelled page ends here, with no start, finish or failure callback to the delegate.
        if (policy == NavigationActionPolicy::Cancel) {
            view->pages_[page].ended = true;
            view->loading_ = false;
            return;
        }
        proceed(*view);
    };
    if (auto d = delegate_.lock()) {
        d->decidePolicyForNavigationAction(*this, action, handler);
    } else {
        handler(NavigationActionPolicy::Allow);
    }
}

// Unlike load(), this asks for the policy before returning, so with no delegate or an immediate
// answer the scripted callbacks have already run when it returns.
void WebView::simulateNavigation(const URL& url, PageOutcome outcome, std::optional<Error> error, NavigationType type) {
    requireMainThread("WebView::simulateNavigation");
    leaveCurrentPage();
    std::size_t page = addPage(url, type, outcome);
    auto navigation = std::make_shared<WebNavigation>(url);
    decide(page, NavigationAction{WebRequest{url}, type, true},
           [page, navigation, error](WebView& view) { view.proceed(page, navigation, error); });
}

// The view's state is switched before the delegate is told, so url() already gives the new page
// inside the callback. The delegate may start another load there, so callers with work left must
// compare generation_ afterwards.
void WebView::commit(std::size_t page, const std::shared_ptr<WebNavigation>& navigation) {
    committed_ = navigation->url();
    statusCode_ = pages_[page].statusCode;
    injected_.clear();
    inject(UserScript::InjectionTime::AtDocumentStart);
    if (auto d = delegate_.lock()) {
        d->didCommitNavigation(*this, *navigation);
    }
}

// `error` must be non-null for both failure outcomes and is not read for Finish. All state is
// written before the delegate call: a delegate may start the next load from its callback, and
// clearing loading_ afterwards would wipe out that load's flag.
void WebView::end(std::size_t page, const WebNavigation& navigation, PageOutcome outcome, const Error* error) {
    if (outcome == PageOutcome::Finish) {
        inject(UserScript::InjectionTime::AtDocumentEnd);
    }
    loading_ = false;
    pages_[page].outcome = outcome;
    pages_[page].ended = true;
    auto d = delegate_.lock();
    if (!d) {
        return;
    }
    if (outcome == PageOutcome::FailProvisional) {
        d->didFailProvisionalNavigation(*this, navigation, *error);
    } else if (outcome == PageOutcome::Fail) {
        d->didFailNavigation(*this, navigation, *error);
    } else {
        d->didFinishNavigation(*this, navigation);
    }
}

void WebView::proceed(std::size_t page, const std::shared_ptr<WebNavigation>& navigation, std::optional<Error> error) {
    // Holds the view alive in case a delegate callback drops the last other reference to it.
    auto self = sharedAs<WebView>();
    const std::uint64_t generation = generation_;
    const auto outcome = pages_[page].outcome;
    const Error failure = error.value_or(defaultLoadError());
    if (auto d = delegate_.lock()) {
        d->didStartProvisionalNavigation(*this, *navigation);
    }
    if (generation_ != generation) {
        return;
    }
    // A provisional failure returns before anything is cleared, so the previous page's URL, status
    // and content stay in place.
    if (outcome == PageOutcome::FailProvisional) {
        end(page, *navigation, outcome, &failure);
        return;
    }
    statusCode_.reset();
    content_.clear();
    commit(page, navigation);
    if (generation_ != generation) {
        return;
    }
    switch (outcome) {
        case PageOutcome::Fail:
            end(page, *navigation, outcome, &failure);
            break;
        case PageOutcome::StayLoading:
            // The page stays committed and loading until finishLoading() or failLoading() ends it,
            // or another load or a stop drops it.
            held_ = page;
            heldNavigation_ = navigation;
            break;
        default:
            end(page, *navigation, PageOutcome::Finish, nullptr);
    }
}

// Returns false when no page is held. Both held fields are emptied before end() runs, so a
// repeated call, even from within the delegate's callback, finds nothing and cannot end the page
// twice.
bool WebView::endHeldPage(const char* caller, const std::optional<Error>& error) {
    requireMainThread(caller);
    if (!held_) {
        return false;
    }
    const std::size_t page = *std::exchange(held_, std::nullopt);
    const auto navigation = std::exchange(heldNavigation_, nullptr);
    auto self = sharedAs<WebView>();
    end(page, *navigation, error ? PageOutcome::Fail : PageOutcome::Finish, error ? &*error : nullptr);
    return true;
}

bool WebView::finishLoading() { return endHeldPage("WebView::finishLoading", std::nullopt); }

bool WebView::failLoading(std::optional<Error> error) {
    return endHeldPage("WebView::failLoading", error.value_or(defaultLoadError()));
}

void WebView::fetch(std::size_t page, const WebRequest& request, const std::shared_ptr<WebNavigation>& navigation) {
    auto self = sharedAs<WebView>();
    const std::uint64_t generation = generation_;
    if (auto d = delegate_.lock()) {
        d->didStartProvisionalNavigation(*this, *navigation);
    }
    if (generation_ != generation) {
        return;
    }
    if (!isFetched(request.url)) {
        // The temporary error lives until the end of this full expression, so the raw pointer is
        // valid throughout end() and the delegate call inside it.
        end(page, *navigation, PageOutcome::FailProvisional,
            makeURLError(URLErrorCode::unsupportedURL, request.url.absoluteString()).get());
        return;
    }
    std::weak_ptr<WebView> weak = self;
    // The task is stored before it is resumed, so leaveCurrentPage() can cancel it from the start.
    // The generation is compared only in the block posted to the main queue, because generation_
    // is changed there without a lock.
    task_ = pageSession()->dataTaskWithRequest(
        pageRequest(request),
        [weak, generation, page, navigation](std::optional<Bytes> data, HTTPURLResponsePtr response, ErrorPtr error) {
            // On the session's queue: only the result crosses to the main queue.
            RunLoop::main().post([weak, generation, page, navigation,
                                  fetched = Fetched{std::move(data), std::move(response), std::move(error)}]() mutable {
                auto view = weak.lock();
                if (view && view->generation_ == generation) {
                    view->arrive(page, navigation, std::move(fetched));
                }
            });
        });
    task_->resume();
}

// The presence of a response decides the kind of failure. Without one, nothing is committed and
// the failure is provisional. With one, the page commits first and an error then counts as a later
// failure. A 404 answer without an error therefore commits with status 404 and finishes normally.
void WebView::arrive(std::size_t page, const std::shared_ptr<WebNavigation>& navigation, Fetched fetched) {
    auto self = sharedAs<WebView>();
    const std::uint64_t generation = generation_;
    task_.reset();
    if (!fetched.response) {
        const ErrorPtr error =
            fetched.error ? fetched.error : makeURLError(URLErrorCode::unknown, navigation->url().absoluteString());
        end(page, *navigation, PageOutcome::FailProvisional, error.get());
        return;
    }
    // Must come before commit(), which copies this value into statusCode_.
    pages_[page].statusCode = static_cast<int>(fetched.response->statusCode());
    content_.clear();
    if (fetched.data) {
        content_.assign(fetched.data->begin(), fetched.data->end());
    }
    commit(page, navigation);
    if (generation_ != generation) {
        return;
    }
    // Overrides the Finish that startLoad() recorded when the transfer broke off after the
    // response.
    end(page, *navigation, fetched.error ? PageOutcome::Fail : PageOutcome::Finish, fetched.error.get());
}

std::string WebView::dumpDescription() const {
    // A load that is still pending shows its requested URL if no page has been committed yet.
    auto current = url();
    return "url=\"" + (current ? current->absoluteString() : std::string()) + "\"" + (loading_ ? " loading" : "");
}

}  // namespace platform::ui
