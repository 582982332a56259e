/*
 * Builds a button and a URL label, and sends both button taps and direct calls through tapDone(),
 * which checks, dismisses and then tells the delegate.
 */
#include "platform/ui/SafariViewController.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/Screen.h"

namespace platform::ui {

std::shared_ptr<SafariViewController> SafariViewController::create(URL url) {
    return std::make_shared<SafariViewController>(std::move(url));
}

SafariViewController::SafariViewController(URL url) : url_(std::move(url)) {}

void SafariViewController::loadView() {
    auto root = View::create(Screen::main().bounds());
    setView(root);
    done_ = Button::create(ButtonType::System, {8, 20, 60, 44});
    // Indexed by the enum's value, so the order must match DismissButtonStyle. A style set after
    // the view loads does not change the title.
    static constexpr const char* titles[] = {"Done", "Close", "Cancel"};
    done_->setTitle(titles[static_cast<int>(dismissStyle_)], ControlState::Normal);
    done_->setAccessibilityIdentifier(kDoneButtonIdentifier);
    // Weak, because the controller holds the button and a strong capture would form a cycle.
    std::weak_ptr<SafariViewController> weak = sharedAs<SafariViewController>();
    done_->addAction(
        [weak](Control&) {
            if (auto self = weak.lock()) {
                self->tapDone();
            }
        },
        ControlEvents::TouchUpInside);
    root->addSubview(done_);
    // The 84 is the left offset of 76 plus a right margin of 8: a 320 wide root gives a 236 wide
    // label.
    root->addSubview(Label::create(url_.absoluteString(), {76, 20, root->frame().width() - 84, 44}));
}

std::shared_ptr<Button> SafariViewController::doneButton() {
    view();
    return done_;
}

bool SafariViewController::tapDone() {
    requireMainThread("SafariViewController::tapDone");
    auto v = viewIfLoaded();
    // finishing_ refuses a second tap that arrives while dismiss() is still running.
    if (finishing_ || !presentingViewController() || !v || !v->canReceiveTouches()) {
        return false;
    }
    // Keeps the controller alive through the delegate call, even if dismissal releases its other
    // owners.
    auto self = sharedAs<SafariViewController>();
    finishing_ = true;
    dismiss(true);
    finishing_ = false;
    if (auto d = delegate()) {
        d->safariViewControllerDidFinish(*this);
    }
    return true;
}

void SafariViewController::simulateInitialLoad(bool success) {
    requireMainThread("SafariViewController::simulateInitialLoad");
    if (auto d = delegate()) {
        d->didCompleteInitialLoad(*this, success);
    }
}

}  // namespace platform::ui
