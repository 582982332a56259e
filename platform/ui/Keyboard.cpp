/*
 * Tracks whether the keyboard is up and where, and announces each change with four notifications.
 * A new first responder leads to its input views being placed in the keyboard's own window and
 * then to simulateShow(); a resignation, or a responder that takes no keys, leads to
 * simulateHide(). Both record the new state before they post, so observers that query the keyboard
 * already see the result.
 */
#include "platform/ui/Keyboard.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace platform::ui {

namespace {

// The top edge sits on the screen's bottom edge: on a 667-point-high screen a height of 216 spans
// y 667 to 883.
Rect belowScreen(double height) {
    auto screen = Screen::main().bounds();
    return Rect(0, screen.height(), screen.width(), height);
}

}  // namespace

Keyboard& Keyboard::shared() {
    static Keyboard* keyboard = new Keyboard();  // never destroyed
    return *keyboard;
}

void Keyboard::post(const char* name, Rect begin, Rect end) {
    nlohmann::json info = {{kKeyboardFrameBeginUserInfoKey, toJSON(begin)},
                           {kKeyboardFrameEndUserInfoKey, toJSON(end)},
                           {kKeyboardAnimationDurationUserInfoKey, 0.25},
                           {kKeyboardAnimationCurveUserInfoKey, 7}};
    NotificationCenter::defaultCenter().post(name, nullptr, std::move(info));
}

void Keyboard::simulateShow(Rect endFrame) {
    requireMainThread("Keyboard::simulateShow");
    // A visible keyboard moves from its current frame; a hidden one rises from below the screen at
    // the height it will have.
    Rect begin = visible_ ? frame_ : belowScreen(endFrame.height());
    visible_ = true;
    frame_ = endFrame;
    post(kKeyboardWillChangeFrameNotification, begin, endFrame);
    post(kKeyboardWillShowNotification, begin, endFrame);
    post(kKeyboardDidChangeFrameNotification, begin, endFrame);
    post(kKeyboardDidShowNotification, begin, endFrame);
}

std::shared_ptr<Window> Keyboard::window() {
    if (!window_) {
        window_ = std::make_shared<Window>(Screen::main().bounds());
        window_->setWindowLevel(10000000);
    }
    return window_;
}

void Keyboard::clearInputViews() {
    for (auto* weak : {&inputView_, &accessoryView_}) {
        // A view that has since been moved to another parent is left there; only the reference to
        // it is dropped.
        if (auto view = weak->lock(); view && window_ && view->superview() == window_) {
            view->removeFromSuperview();
        }
        weak->reset();
    }
}

void Keyboard::simulateHide() {
    requireMainThread("Keyboard::simulateHide");
    // Done before the visibility test, so the input views and the window are put away even when
    // the keyboard already counts as hidden and nothing is posted.
    clearInputViews();
    if (window_) {
        window_->setHidden(true);
    }
    if (!visible_) {
        return;
    }
    // Saved before frame_ is overwritten, because the notifications need the old frame as their
    // start.
    Rect begin = frame_;
    Rect end = belowScreen(frame_.height());
    visible_ = false;
    frame_ = end;
    post(kKeyboardWillChangeFrameNotification, begin, end);
    post(kKeyboardWillHideNotification, begin, end);
    post(kKeyboardDidChangeFrameNotification, begin, end);
    post(kKeyboardDidHideNotification, begin, end);
}

void Keyboard::responderDidBecomeFirst(const View& view) {
    if (!view.isKeyInput()) {
        simulateHide();
        return;
    }
    auto input = view.inputView();
    auto accessory = view.inputAccessoryView();
    // An input view without a positive height gets the keyboard's own height instead.
    double inputHeight = input && input->frame().height() > 0 ? input->frame().height() : height_;
    double accessoryHeight = accessory ? accessory->frame().height() : 0;
    auto screen = Screen::main().bounds();
    // Takes out the previous responder's views first. The local pointers keep the new views alive
    // if they are the same ones and the window was their last owner.
    clearInputViews();
    auto host = window();
    if (input) {
        input->setFrame(Rect(0, screen.height() - inputHeight, screen.width(), inputHeight));
        host->addSubview(input);
        inputView_ = input;
    }
    if (accessory) {
        // On a 667-point-high screen with a 216 input and a 44 accessory, the input starts at 451
        // and the accessory at 407; the whole keyboard is then 260 high from 407.
        accessory->setFrame(Rect(0, screen.height() - inputHeight - accessoryHeight, screen.width(), accessoryHeight));
        host->addSubview(accessory);
        accessoryView_ = accessory;
    }
    // The window is filled and shown before simulateShow() posts, so observers find the views in
    // place.
    host->setHidden(false);
    double height = inputHeight + accessoryHeight;
    simulateShow(Rect(0, screen.height() - height, screen.width(), height));
}

void Keyboard::responderDidResign() { simulateHide(); }

void Keyboard::resetForTesting() {
    clearInputViews();
    // An existing window is hidden but kept, so later shows reuse it.
    if (window_) {
        window_->setHidden(true);
    }
    visible_ = false;
    height_ = kDefaultHeight;
    frame_ = belowScreen(height_);
}

}  // namespace platform::ui
