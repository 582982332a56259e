/*
 * Finds the controller to present from, giving a bare window an empty root first so that a live
 * window does not yield null.
 */
#include "TRQMerchant/Checkout/TRQNavigation.h"

#include "TRQMerchant/Checkout/UserInterface/TRQWindow.h"
#include "platform/ui/ViewController.h"

std::shared_ptr<platform::ui::ViewController> TRQNavigation::topViewController() const {
    const auto window = webWindow();
    if (!window) {
        return nullptr;
    }
    if (!window->rootViewController()) {
        window->setRootViewController(platform::ui::ViewController::create());
    }
    return window->rootViewController();
}
