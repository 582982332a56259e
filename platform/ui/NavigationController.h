// A navigation controller: a stack of controllers of which the top one
// shows, under a navigation bar. Every change of the stack (set in one
// step, push, pop, pop to root, pop to a controller) is one transition:
// the old top disappears and the new top appears (while the navigation
// controller is shown), children join and leave with the parent
// callbacks, and the operation is recorded with its animated flag.
//
// As on the platform, a controller may be in the stack once, and a
// navigation controller may not be pushed: both throw InternalException.
// Popping the root does nothing.
//
// Thread-safety: main thread only.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/ViewController.h"

namespace platform::ui {

class NavigationBar;

class NavigationController : public ViewController {
public:
    using Stack = std::vector<std::shared_ptr<ViewController>>;

    struct Operation {
        enum class Kind { SetViewControllers, Push, Pop, PopToRoot, PopTo };
        Kind kind;
        bool animated;
        std::size_t resultingCount;
        bool operator==(const Operation&) const = default;
    };

    // A navigation controller holding `root` (empty when null).
    static std::shared_ptr<NavigationController> create(std::shared_ptr<ViewController> root = nullptr);

    NavigationController() = default;

    const Stack& viewControllers() const { return stack_; }
    void setViewControllers(Stack controllers, bool animated = false);
    void pushViewController(const std::shared_ptr<ViewController>& controller, bool animated);
    // The popped controller; null when only the root is left.
    std::shared_ptr<ViewController> popViewController(bool animated);
    // The popped controllers, bottom first.
    Stack popToRootViewController(bool animated);
    // REQUIRES: `controller` is in the stack (else InternalException).
    Stack popToViewController(const std::shared_ptr<ViewController>& controller, bool animated);

    std::shared_ptr<ViewController> topViewController() const { return stack_.empty() ? nullptr : stack_.back(); }
    // The controller presented over the top one, else the top one.
    std::shared_ptr<ViewController> visibleViewController() const;

    // Made with the view.
    std::shared_ptr<NavigationBar> navigationBar();
    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated = false);

    // Every stack change, oldest first.
    const std::vector<Operation>& operations() const { return operations_; }

    void loadView() override;

protected:
    std::vector<std::shared_ptr<ViewController>> appearanceChildren() const override;

private:
    void transition(Stack next, bool animated, Operation::Kind kind);
    void refreshBar();

    Stack stack_;
    std::shared_ptr<NavigationBar> bar_;
    std::shared_ptr<View> content_;
    bool barHidden_ = false;
    std::vector<Operation> operations_;
};

}  // namespace platform::ui
