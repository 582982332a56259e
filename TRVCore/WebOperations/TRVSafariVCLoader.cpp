/*
 * Ties a page to one Safari controller, from presentation to cleanup. Showing creates the
 * controller, makes this loader its delegate, presents it and then hooks its disappearance; that
 * hook and the dismissal completion both lead to cleanSafariViewObjects(). The callbacks hold the
 * loader weakly, so one that arrives after the loader is gone does nothing.
 */
#include "TRVCore/WebOperations/TRVSafariVCLoader.h"

#include "platform/ui/MainThread.h"
#include "platform/ui/ViewController.h"

std::shared_ptr<TRVSafariVCLoader> TRVSafariVCLoader::initWithJavascriptPageURL(std::optional<platform::URL> pageURL) {
    return std::make_shared<TRVSafariVCLoader>(std::move(pageURL));
}

TRVSafariVCLoader::TRVSafariVCLoader(std::optional<platform::URL> pageURL) : scriptPageURL_(std::move(pageURL)) {}

void TRVSafariVCLoader::initSafariView() {
    // Dereferences the page unchecked; showInViewController() has tested it before calling.
    safariVC_ = TRVSafariViewController::create(*scriptPageURL_);
    safariVC_->setDelegate(weak_from_this());
}

bool TRVSafariVCLoader::showInViewController(const std::shared_ptr<platform::ui::ViewController>& presenter,
                                             bool animated) {
    platform::ui::requireMainThread("TRVSafariVCLoader::showInViewController");
    // The platform's Safari view cannot be made without a page.
    if (!scriptPageURL_ || !presenter) {
        return false;
    }
    initSafariView();
    // A local reference, so the controller stays usable here even if a cleanup resets safariVC_
    // meanwhile.
    const auto controller = safariVC_;
    controller->setModalPresentationStyle(platform::ui::ModalPresentationStyle::OverFullScreen);

    // The loader owns the controller and the controller stores the disappear block; a strong
    // capture there would form a cycle and keep both alive.
    const std::weak_ptr<TRVSafariVCLoader> weakSelf = weak_from_this();
    const bool presented = presenter->present(controller, animated, [weakSelf] {
        if (auto self = weakSelf.lock()) {
            self->isSafariViewPresented_ = true;
        }
    });
    controller->setSafariDidDisappearBlock([weakSelf] {
        if (auto self = weakSelf.lock()) {
            self->cleanSafariViewObjects();
        }
    });
    return presented;
}

void TRVSafariVCLoader::dismissSafariView() {
    platform::ui::requireMainThread("TRVSafariVCLoader::dismissSafariView");
    // Kept alive through the dismissal: the disappear callback drops our
    // reference while the controller is still inside dismiss().
    const auto controller = safariVC_;
    const std::weak_ptr<TRVSafariVCLoader> weakSelf = weak_from_this();
    const auto clean = [weakSelf] {
        if (auto self = weakSelf.lock()) {
            self->cleanSafariViewObjects();
        }
    };
    // A dismissal that is refused is taken as one whose completion will not run, so the cleanup is
    // done directly.
    if (!controller || !controller->dismiss(true, clean)) {
        cleanSafariViewObjects();
    }
}

void TRVSafariVCLoader::cleanSafariViewObjects() {
    // The cancel callback is not touched here; it stays set after a cleanup.
    isSafariViewPresented_ = false;
    scriptPageURL_.reset();
    safariVC_.reset();
}

// Done only reports the cancellation; the page and controller are dropped later by the disappear
// block.
void TRVSafariVCLoader::safariViewControllerDidFinish(platform::ui::SafariViewController&) {
    // A copy: the callback may drop this loader's owner.
    if (auto callback = cancelTransaction_) {
        callback();
    }
}
