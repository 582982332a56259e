/*
 * Reduces every stack change to one call of transition(), which checks the whole new stack first
 * and then moves children, appearance, views and bar in a fixed order. The push and pop methods
 * work out the next stack and what to return. Until loadView() runs, bar_ and content_ are null
 * and a change skips the view and bar work; loadView() catches up from stack_ and barHidden_. The
 * top's view and the bar share one parent, with the bar kept in front.
 */
#include "platform/ui/NavigationController.h"

#include <algorithm>
#include <set>

#include "platform/foundation/InternalException.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

namespace platform::ui {

namespace {

// Compares pointers, so two controllers count as the same only when they are one instance.
bool contains(const NavigationController::Stack& stack, const std::shared_ptr<ViewController>& c) {
    return std::find(stack.begin(), stack.end(), c) != stack.end();
}

}  // namespace

// A null root leaves the stack empty and the log too; a real one logs a SetViewControllers
// operation with a count of 1.
std::shared_ptr<NavigationController> NavigationController::create(std::shared_ptr<ViewController> root) {
    auto navigation = std::make_shared<NavigationController>();
    if (root) {
        navigation->setViewControllers({std::move(root)}, false);
    }
    return navigation;
}

void NavigationController::loadView() {
    auto root = View::create(Screen::main().bounds());
    setView(root);
    bar_ = std::make_shared<NavigationBar>(Rect(0, 0, root->frame().width(), NavigationBar::kHeight));
    bar_->setHidden(barHidden_);
    // The root view doubles as the container, so the top's view fills the full bounds and runs
    // underneath the bar.
    content_ = root;
    if (auto top = topViewController()) {
        auto topView = top->view();
        topView->setFrame(root->bounds());
        root->addSubview(topView);
    }
    // Added after the top's view so that the bar lies over it. transition() keeps that order by
    // inserting later views at index 0.
    root->addSubview(bar_);
    // The controller owns the bar and the bar owns this action, so a strong capture would be a
    // cycle that keeps both alive.
    std::weak_ptr<NavigationController> weak = sharedAs<NavigationController>();
    bar_->setBackAction([weak] {
        if (auto self = weak.lock()) {
            self->popViewController(true);
        }
    });
    refreshBar();
}

std::shared_ptr<NavigationBar> NavigationController::navigationBar() {
    // Called for its effect: bar_ is made in loadView(), so before that there would be nothing to
    // return.
    view();
    return bar_;
}

void NavigationController::setNavigationBarHidden(bool hidden, bool /*animated*/) {
    // Kept even when there is no bar yet, since loadView() applies it to the new one.
    barHidden_ = hidden;
    if (bar_) {
        bar_->setHidden(hidden);
    }
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
    auto top = topViewController();
    if (!top) {
        return nullptr;
    }
    // Looks one level up only: something presented over the presented controller is not followed.
    if (auto presented = top->presentedViewController()) {
        return presented;
    }
    return top;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::appearanceChildren() const {
    // Only the top takes part in appearance; the controllers it covers are left out.
    if (auto top = topViewController()) {
        return {top};
    }
    return {};
}

// Does nothing before the view loads, which loses nothing because loadView() ends with a refresh.
// The items go bottom first, so the last one belongs to the top.
void NavigationController::refreshBar() {
    if (!bar_) {
        return;
    }
    std::vector<std::shared_ptr<NavigationItem>> items;
    for (const auto& c : stack_) {
        items.push_back(c->navigationItem());
    }
    bar_->setItems(std::move(items));
}

void NavigationController::setViewControllers(Stack controllers, bool animated) {
    transition(std::move(controllers), animated, Operation::Kind::SetViewControllers);
}

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& controller, bool animated) {
    if (!controller) {
        throw InternalException("NSInvalidArgumentException", "Pushing a null view controller is not supported");
    }
    if (contains(stack_, controller)) {
        throw InternalException("NSInvalidArgumentException",
                                "Pushing the same view controller instance more than once is not supported");
    }
    Stack next = stack_;
    next.push_back(controller);
    transition(std::move(next), animated, Operation::Kind::Push);
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
    if (stack_.size() < 2) {
        return nullptr;
    }
    auto popped = stack_.back();
    Stack next(stack_.begin(), stack_.end() - 1);
    transition(std::move(next), animated, Operation::Kind::Pop);
    return popped;
}

NavigationController::Stack NavigationController::popToRootViewController(bool animated) {
    if (stack_.size() < 2) {
        return {};
    }
    // For [A, B, C] this returns [B, C] and leaves [A].
    Stack popped(stack_.begin() + 1, stack_.end());
    transition({stack_.front()}, animated, Operation::Kind::PopToRoot);
    return popped;
}

NavigationController::Stack NavigationController::popToViewController(const std::shared_ptr<ViewController>& controller,
                                                                      bool animated) {
    auto found = std::find(stack_.begin(), stack_.end(), controller);
    if (found == stack_.end()) {
        throw InternalException("NSInternalInconsistencyException",
                                "Tried to pop to a view controller that doesn't exist.");
    }
    // Both copies are taken before transition() replaces stack_, which would invalidate found. For
    // [A, B, C, D] and B, popped is [C, D] and next is [A, B]. When the controller is already on
    // top, popped is empty and no operation is logged.
    Stack popped(found + 1, stack_.end());
    if (popped.empty()) {
        return {};
    }
    Stack next(stack_.begin(), found + 1);
    transition(std::move(next), animated, Operation::Kind::PopTo);
    return popped;
}

// The checks in the first loop throw before any state changes, so a refused stack leaves the old
// one in place. An empty stack is accepted and gives a null new top. Setting the same stack again
// moves nothing but is still logged.
void NavigationController::transition(Stack next, bool animated, Operation::Kind kind) {
    requireMainThread("NavigationController transition");
    std::set<ViewController*> seen;
    for (const auto& c : next) {
        if (!c) {
            throw InternalException("NSInvalidArgumentException", "a navigation stack may not hold null");
        }
        if (std::dynamic_pointer_cast<NavigationController>(c)) {
            throw InternalException("NSInvalidArgumentException", "Pushing a navigation controller is not supported");
        }
        if (!seen.insert(c.get()).second) {
            throw InternalException("NSInvalidArgumentException",
                                    "Pushing the same view controller instance more than once is not supported");
        }
        auto parent = c->parentViewController();
        // Controllers that stay in the stack already have this one as parent, so only a different
        // parent is refused.
        if (parent && parent.get() != this) {
            throw InternalException("NSInvalidArgumentException",
                                    "a controller that is the child of another controller cannot be pushed");
        }
    }
    auto self = sharedAs<NavigationController>();
    // A copy, because stack_ is replaced halfway while the old contents are still needed. Going
    // from [A, B, C] to [A, D] gives added [D], removed [B, C], and a top that changes from C to
    // D.
    Stack old = stack_;
    auto oldTop = topViewController();
    auto newTop = next.empty() ? nullptr : next.back();
    Stack added;
    Stack removed;
    for (const auto& c : next) {
        if (!contains(old, c)) {
            added.push_back(c);
        }
    }
    for (const auto& c : old) {
        if (!contains(next, c)) {
            removed.push_back(c);
        }
    }

    for (const auto& c : added) {
        addChildViewController(c);
    }
    for (const auto& c : removed) {
        c->willMoveToParentViewController(nullptr);
    }
    // Read once, before any appearance call, so that the begin and end calls below are made under
    // the same condition and stay paired.
    bool shown = appearance() == Appearance::Appeared || appearance() == Appearance::Appearing;
    // A change below the top, such as [A, B] to [C, B], swaps no views and sends no appearance
    // calls, though children and bar are still updated.
    bool topChanges = oldTop != newTop;
    if (shown && topChanges) {
        if (newTop) {
            newTop->view();  // the new screen loads before the old one starts to go
        }
        if (oldTop) {
            oldTop->beginAppearanceTransition(false, animated);
        }
        if (newTop) {
            newTop->beginAppearanceTransition(true, animated);
        }
    }
    // Replaced only after the begin calls, so code they run still reads the old stack from
    // viewControllers(). It must come before refreshBar(), which builds the items from stack_.
    stack_ = next;
    // Children in stack order, then any others the controller holds.
    auto& children = mutableChildren();
    std::stable_partition(children.begin(), children.end(), [&](const auto& c) { return contains(stack_, c); });
    if (content_ && topChanges) {
        if (oldTop) {
            // Does not load a view merely to remove it, and leaves alone one that has since moved
            // to another parent.
            if (auto v = oldTop->viewIfLoaded(); v && v->superview() == content_) {
                v->removeFromSuperview();
            }
        }
        if (newTop) {
            auto v = newTop->view();
            v->setFrame(content_->bounds());
            content_->insertSubview(v, 0);
        }
    }
    refreshBar();
    // The end calls wait until the views are swapped and the bar shows the new items.
    if (shown && topChanges) {
        if (oldTop) {
            oldTop->endAppearanceTransition();
        }
        if (newTop) {
            newTop->endAppearanceTransition();
        }
    }
    for (const auto& c : removed) {
        c->removeFromParentViewController();
    }
    for (const auto& c : added) {
        c->didMoveToParentViewController(self);
    }
    // Records the count after the change: a push onto [A] logs 2.
    operations_.push_back({kind, animated, stack_.size()});
}

}  // namespace platform::ui
