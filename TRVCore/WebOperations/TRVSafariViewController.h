// The in-app Safari view the library shows its web pages in: the platform's
// Safari view with one more callback, run after its view has disappeared,
// however it was dismissed.
//
// Thread safety: main thread only.
#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/URL.h"
#include "platform/ui/SafariViewController.h"

class TRVSafariViewController : public platform::ui::SafariViewController {
public:
    // REQUIRES: the main thread.
    static std::shared_ptr<TRVSafariViewController> create(platform::URL url);

    explicit TRVSafariViewController(platform::URL url);

    const std::function<void()>& safariDidDisappearBlock() const { return safariDidDisappearBlock_; }
    void setSafariDidDisappearBlock(std::function<void()> block) { safariDidDisappearBlock_ = std::move(block); }

    // The platform's handling, then the disappear callback when set.
    void viewDidDisappear(bool animated) override;

private:
    std::function<void()> safariDidDisappearBlock_;
};
