#include "TRVCore/WebOperations/TRVSafariViewController.h"

std::shared_ptr<TRVSafariViewController> TRVSafariViewController::create(platform::URL url) {
    return std::make_shared<TRVSafariViewController>(std::move(url));
}

TRVSafariViewController::TRVSafariViewController(platform::URL url) : SafariViewController(std::move(url)) {}

void TRVSafariViewController::viewDidDisappear(bool animated) {
    SafariViewController::viewDidDisappear(animated);
    // A copy: the callback may drop this controller's last other owner or
    // replace the callback.
    if (auto block = safariDidDisappearBlock_) {
        block();
    }
}
