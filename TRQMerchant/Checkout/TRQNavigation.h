// The web checkout's flow coordinator: holds the SDK window (weakly: the
// window manager owns it) and gives the controller to present the wallet's
// page from.
//
// Thread safety: main thread only.
#pragma once

#include <memory>

namespace platform::ui {
class ViewController;
}
class TRQWindow;

class TRQNavigation {
public:
    void setUpWindow(const std::shared_ptr<TRQWindow>& window) { webWindow_ = window; }

    // The window's root view controller; a plain empty one is installed
    // first when the window has none. Nothing when there is no window.
    std::shared_ptr<platform::ui::ViewController> topViewController() const;

    std::shared_ptr<TRQWindow> webWindow() const { return webWindow_.lock(); }
    void setWebWindow(const std::shared_ptr<TRQWindow>& window) { webWindow_ = window; }

private:
    std::weak_ptr<TRQWindow> webWindow_;
};
