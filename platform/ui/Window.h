// A window: the root of a view tree shown on the screen, with a level
// (windows of higher levels lie above lower ones), a root view controller
// and a first responder. The application (Application.h) knows every
// window and which one is key.
//
// A window starts hidden, as on the platform; makeKeyAndVisible() shows it.
// Its root controller's appearance follows the window's visibility: it
// appears when it becomes the root of a visible window or its window is
// shown, and disappears when replaced or when the window is hidden.
//
// Thread-safety: main thread only.
#pragma once

#include <memory>

#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

namespace platform::ui {

// The platform's window levels.
inline constexpr double kWindowLevelNormal = 0;
inline constexpr double kWindowLevelStatusBar = 1000;
inline constexpr double kWindowLevelAlert = 2000;

// Posted with the window as object when it becomes or stops being key.
inline constexpr const char* kWindowDidBecomeKeyNotification = "UIWindowDidBecomeKeyNotification";
inline constexpr const char* kWindowDidResignKeyNotification = "UIWindowDidResignKeyNotification";

class Window : public View {
public:
    // A hidden window with `frame` (the main screen's bounds by default),
    // known to the application from now on. REQUIRES: the main thread.
    static std::shared_ptr<Window> create(std::optional<Rect> frame = std::nullopt);

    // Use create() (or make_shared and then registerWithApplication() for a
    // subclass): the application must learn of the window.
    explicit Window(Rect frame);
    ~Window() override;
    // Makes the application aware of a window made with make_shared.
    void registerWithApplication();

    double windowLevel() const { return level_; }
    void setWindowLevel(double level) { level_ = level; }

    // The root controller's view fills the window (below presented views).
    // A new root appears (when the window is visible) and the old one
    // disappears and is dropped by the window.
    std::shared_ptr<ViewController> rootViewController() const { return root_; }
    void setRootViewController(std::shared_ptr<ViewController> controller);

    bool isKeyWindow() const;
    // Makes this the key window; the previous key window resigns. Posts the
    // key notifications.
    void makeKeyWindow();
    // Shows the window and makes it key.
    void makeKeyAndVisible();
    // Gives up the key role: no window is key until another is made key.
    // Nothing happens when this window is not key.
    void resignKeyWindow();

    // The first responder in this window; null when none.
    std::shared_ptr<View> firstResponder() const { return firstResponder_.lock(); }

    // Showing or hiding a window makes its root controller appear or
    // disappear.
    void setHidden(bool hidden) override;

    // Lays the whole window out now (the scheduled pass does the same).
    void layoutWindowIfNeeded();

protected:
    // Called after this window became key / stopped being key.
    virtual void didBecomeKey() {}
    virtual void didResignKey() {}

private:
    friend class View;
    friend class Application;

    void scheduleLayout();
    // Every controller whose view shows in this window: the root and the
    // chain of controllers presented over it.
    std::vector<std::shared_ptr<ViewController>> shownControllers() const;

    double level_ = kWindowLevelNormal;
    std::shared_ptr<ViewController> root_;
    std::weak_ptr<View> firstResponder_;
    bool switchingResponder_ = false;
    bool layoutScheduled_ = false;
};

}  // namespace platform::ui
