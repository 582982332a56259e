/*
 * Ties a window's visibility and root controller to the appearance transitions of the controllers
 * shown in it, and leaves registration and the key role to the shared Application. Changing the
 * root or the hidden state begins the transitions, finishes the change, then ends them. Layout
 * requests made close together collapse into one pass on the main run loop.
 */
#include "platform/ui/Window.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {

std::shared_ptr<Window> Window::create(std::optional<Rect> frame) {
    auto window = std::make_shared<Window>(frame.value_or(Screen::main().bounds()));
    window->registerWithApplication();
    return window;
}

// The qualified call sets the flag without the appearance transitions of Window::setHidden.
Window::Window(Rect frame) : View(frame) { View::setHidden(true); }

Window::~Window() = default;

void Window::registerWithApplication() {
    requireMainThread("Window registration");
    Application::shared().registerWindow(sharedAs<Window>());
}

std::vector<std::shared_ptr<ViewController>> Window::shownControllers() const {
    std::vector<std::shared_ptr<ViewController>> shown;
    // The walk goes on past a covered controller: a root hidden by the A it presents gives just A.
    for (auto c = root_; c; c = c->presented_) {
        if (!c->hiddenByPresentation_) {
            shown.push_back(c);
        }
    }
    return shown;
}

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
    requireMainThread("setRootViewController");
    if (controller == root_) {
        return;
    }
    auto self = sharedAs<Window>();
    // Keeps the old root alive past the change of root_, until its transition has ended.
    auto old = root_;
    bool visible = !isHidden();
    if (old && old->presented_) {
        old->dismiss(false);
    }
    if (controller) {
        controller->view();  // the new root loads before the old one starts to go
    }
    if (old && visible) {
        old->beginAppearanceTransition(false, false);
    }
    if (controller) {
        if (controller->parentViewController()) {
            controller->removeFromParentViewController();
        }
        if (visible) {
            controller->beginAppearanceTransition(true, false);
        }
        auto view = controller->view();
        view->setFrame(bounds());
        // Index 0 puts the root's view below the window's other subviews.
        insertSubview(view, 0);
    }
    if (old) {
        // A view that has meanwhile moved to another superview is left there.
        if (auto v = old->viewIfLoaded(); v && v->superview().get() == this) {
            v->removeFromSuperview();
        }
    }
    root_ = controller;
    if (old) {
        old->endAppearanceTransition();
    }
    if (controller) {
        controller->endAppearanceTransition();
    }
}

bool Window::isKeyWindow() const { return Application::shared().keyWindow().get() == this; }

void Window::makeKeyWindow() {
    requireMainThread("makeKeyWindow");
    Application::shared().setKeyWindow(sharedAs<Window>());
}

void Window::makeKeyAndVisible() {
    requireMainThread("makeKeyAndVisible");
    setHidden(false);
    makeKeyWindow();
}

void Window::resignKeyWindow() {
    requireMainThread("resignKeyWindow");
    // Without this check a window that is not key would take the role from the one that is.
    if (isKeyWindow()) {
        Application::shared().setKeyWindow(nullptr);
    }
}

void Window::setHidden(bool hidden) {
    requireMainThread("Window::setHidden");
    if (hidden == isHidden()) {
        return;
    }
    auto self = sharedAs<Window>();
    View::setHidden(hidden);
    // One snapshot serves both loops, so each controller that begins a transition also ends it,
    // even if a callback changes the presentation chain.
    auto shown = shownControllers();
    for (const auto& c : shown) {
        c->beginAppearanceTransition(!hidden, false);
    }
    for (const auto& c : shown) {
        c->endAppearanceTransition();
    }
}

void Window::scheduleLayout() {
    if (layoutScheduled_) {
        return;
    }
    layoutScheduled_ = true;
    // The posted pass must not keep a dropped window alive.
    std::weak_ptr<Window> weak = sharedAs<Window>();
    RunLoop::main().post([weak] {
        if (auto window = weak.lock()) {
            window->layoutWindowIfNeeded();
        }
    });
}

void Window::layoutWindowIfNeeded() {
    // Cleared before the layout, so a request made during it posts another pass.
    layoutScheduled_ = false;
    layoutIfNeeded();
}

}  // namespace platform::ui
