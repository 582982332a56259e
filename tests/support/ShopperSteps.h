// What a shopper does on the headless screens, as steps a test strings
// together: find a view by its accessibility identifier in any window (the
// keyboard's window included, where input views and accessory toolbars
// show), tap it, type into it through its change hook, end its editing,
// and answer the alert on screen by an action's title. Every step runs the
// main-queue work that is due afterwards (drainMain), as the screen would
// between two touches, and answers a gtest assertion result that says what
// went wrong, so a test writes ASSERT_TRUE(shopper::tap("Button_SignIn")).
//
// Thread-safety: the test's own thread, which drives the main run loop.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace platform::ui {
class AlertController;
class View;
class Window;
}  // namespace platform::ui

namespace testsupport::shopper {

// The windows a shopper could see, topmost first: the keyboard's window,
// then the application's windows from the highest level down.
std::vector<std::shared_ptr<platform::ui::Window>> windowsTopmostFirst();

// The view with `identifier`: of all the views with it in those windows,
// the first a person could touch now, else the first found; null when none.
std::shared_ptr<platform::ui::View> find(std::string_view identifier);
// The same, among the views that are a T.
template <class T>
std::shared_ptr<T> find(std::string_view identifier);

// Taps the view: a control through tap() (refused while disabled), any
// other view through a touch at its centre; refused when the view cannot
// be touched (hidden, covered by a hidden or non-interactive ancestor, not
// in a window).
::testing::AssertionResult tap(std::string_view identifier);

// Types `text` into the text field, text view or key-input view: a tap
// first when it is not the first responder (it must become it), then one
// character at a time through its change hook (insertText).
::testing::AssertionResult type(std::string_view identifier, std::string_view text);

// Ends the editing of the view (it resigns as first responder; its
// should-end hook may refuse, which fails the step).
::testing::AssertionResult endEditing(std::string_view identifier);

// The alert presented now: the last controller presented over the root of
// one of the windows (topmost first), when it is an alert; null otherwise.
std::shared_ptr<platform::ui::AlertController> presentedAlert();

// Taps the presented alert's action titled `title`.
::testing::AssertionResult tapAlertAction(const std::string& title);

// --- Implementation of the template
std::vector<std::shared_ptr<platform::ui::View>> findAll(std::string_view identifier);
std::shared_ptr<platform::ui::View> firstTouchable(const std::vector<std::shared_ptr<platform::ui::View>>& views);

template <class T>
std::shared_ptr<T> find(std::string_view identifier) {
    std::vector<std::shared_ptr<platform::ui::View>> typed;
    for (const auto& view : findAll(identifier)) {
        if (std::dynamic_pointer_cast<T>(view)) {
            typed.push_back(view);
        }
    }
    return std::dynamic_pointer_cast<T>(firstTouchable(typed));
}

}  // namespace testsupport::shopper
