// Shows one web page in the in-app Safari view, runs a cancel callback when
// the user closes it with Done, and drops the page and the controller once
// the view has gone (after Done, after dismissSafariView, or however else it
// was dismissed). A loader is used for one page: after its cleanup it has no
// page, and the next page gets a new loader.
//
// The Safari view holds its delegate (this loader) weakly, so the caller
// keeps the loader alive while the page is shown.
//
// Thread safety: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "TRVCore/WebOperations/TRVSafariViewController.h"
#include "platform/foundation/URL.h"
#include "platform/ui/SafariViewController.h"

namespace platform::ui {
class ViewController;
}

class TRVSafariVCLoader : public platform::ui::SafariViewControllerDelegate,
                          public std::enable_shared_from_this<TRVSafariVCLoader> {
public:
    // A loader for `pageURL` (or for nothing).
    static std::shared_ptr<TRVSafariVCLoader> initWithJavascriptPageURL(std::optional<platform::URL> pageURL);

    explicit TRVSafariVCLoader(std::optional<platform::URL> pageURL);
    TRVSafariVCLoader(const TRVSafariVCLoader&) = delete;
    TRVSafariVCLoader& operator=(const TRVSafariVCLoader&) = delete;

    // Makes a Safari view for the page with this loader as its delegate and
    // presents it over full screen from `presenter`; when the presentation
    // has finished the view counts as presented. Answers false, showing
    // nothing, when the loader has no page (never given, or already cleaned
    // up) and when the presenter refuses the presentation (it presents
    // something already or is not in a window).
    // REQUIRES: the main thread; owned by a shared_ptr.
    bool showInViewController(const std::shared_ptr<platform::ui::ViewController>& presenter, bool animated);

    // Dismisses the Safari view, animated, then cleans up. With nothing left
    // to dismiss it cleans up at once.
    void dismissSafariView();

    // Not presented any more; the page and the controller are dropped.
    // Running it again finds nothing to drop.
    void cleanSafariViewObjects();

    // The user tapped Done: runs the cancel callback when set.
    void safariViewControllerDidFinish(platform::ui::SafariViewController& controller) override;

    bool isSafariViewPresented() const { return isSafariViewPresented_; }
    const std::function<void()>& cancelTransaction() const { return cancelTransaction_; }
    void setCancelTransaction(std::function<void()> callback) { cancelTransaction_ = std::move(callback); }
    const std::optional<platform::URL>& scriptPageURL() const { return scriptPageURL_; }
    void setScriptPageURL(std::optional<platform::URL> url) { scriptPageURL_ = std::move(url); }
    const std::shared_ptr<TRVSafariViewController>& safariVC() const { return safariVC_; }
    void setSafariVC(std::shared_ptr<TRVSafariViewController> controller) { safariVC_ = std::move(controller); }

private:
    // A new Safari view for the page, with this loader as delegate.
    void initSafariView();

    bool isSafariViewPresented_ = false;
    std::function<void()> cancelTransaction_;
    std::optional<platform::URL> scriptPageURL_;
    std::shared_ptr<TRVSafariViewController> safariVC_;
};
