/*
 * Creates shared web view configurations and swaps a null user-content controller for a new empty
 * one, so userContentController() stays non-null.
 */
#include "platform/ui/WebViewConfiguration.h"

namespace platform::ui {

std::shared_ptr<WebViewConfiguration> WebViewConfiguration::create() {
    return std::make_shared<WebViewConfiguration>();
}

void WebViewConfiguration::setUserContentController(std::shared_ptr<UserContentController> controller) {
    contentController_ = controller ? std::move(controller) : UserContentController::create();
}

}  // namespace platform::ui
