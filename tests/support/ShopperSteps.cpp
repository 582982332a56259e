/*
 * Each step looks its view up again by identifier, acts on it, lets the main queue run and then
 * reports. The outcome of the action is stored before the queue runs, because that work may change
 * the screen, while the shared pointer held by the step keeps the view or alert alive. Lookup and
 * the alert search share one window order, so what lies on top is met first.
 */
#include "tests/support/ShopperSteps.h"

#include <algorithm>

#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Control.h"
#include "platform/ui/KeyInputView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewQuery.h"
#include "platform/ui/Window.h"
#include "tests/support/RunLoopHelpers.h"

namespace ui = platform::ui;

namespace testsupport::shopper {

namespace {

::testing::AssertionResult notFound(std::string_view identifier) {
    return ::testing::AssertionFailure() << "no view \"" << identifier << "\" in any window";
}

// Types through the view's own typing, which goes through its change hook.
bool typeInto(ui::View& view, std::string_view text) {
    // A view of none of these three types gets false, which type() reports as refused typing.
    if (auto* field = dynamic_cast<ui::TextField*>(&view)) {
        return field->typeText(text);
    }
    if (auto* textView = dynamic_cast<ui::TextView*>(&view)) {
        return textView->typeText(text);
    }
    if (auto* keyInput = dynamic_cast<ui::KeyInputView*>(&view)) {
        return keyInput->typeText(text);
    }
    return false;
}

}  // namespace

std::vector<std::shared_ptr<ui::Window>> windowsTopmostFirst() {
    auto windows = ui::Application::shared().windows();
    // The stable sort leaves windows of equal level in the order the application lists them. The
    // keyboard's window is put in front after sorting, so its own level plays no part.
    std::stable_sort(windows.begin(), windows.end(),
                     [](const auto& a, const auto& b) { return a->windowLevel() > b->windowLevel(); });
    windows.insert(windows.begin(), ui::Keyboard::shared().window());
    return windows;
}

std::vector<std::shared_ptr<ui::View>> findAll(std::string_view identifier) {
    std::vector<std::shared_ptr<ui::View>> found;
    for (const auto& window : windowsTopmostFirst()) {
        for (auto& view : ui::findViewsByAccessibilityIdentifier(window, identifier)) {
            found.push_back(std::move(view));
        }
    }
    return found;
}

std::shared_ptr<ui::View> firstTouchable(const std::vector<std::shared_ptr<ui::View>>& views) {
    const auto touchable =
        std::find_if(views.begin(), views.end(), [](const auto& view) { return view->canReceiveTouches(); });
    if (touchable != views.end()) {
        return *touchable;
    }
    // Falling back to a view that cannot be touched lets tap() report a refused tap instead of
    // claiming that no such view exists.
    return views.empty() ? nullptr : views.front();
}

std::shared_ptr<ui::View> find(std::string_view identifier) { return firstTouchable(findAll(identifier)); }

::testing::AssertionResult tap(std::string_view identifier) {
    const auto view = find(identifier);
    if (!view) {
        return notFound(identifier);
    }
    // A control must go through its own tap(), which can refuse; the null pointer for other views
    // also keeps the "(disabled)" hint below to controls.
    auto* control = dynamic_cast<ui::Control*>(view.get());
    const bool tapped = control ? control->tap() : view->simulateTouch();
    drainMain();
    if (!tapped) {
        return ::testing::AssertionFailure()
               << "\"" << identifier << "\" refused the tap" << (control && !control->isEnabled() ? " (disabled)" : "");
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult type(std::string_view identifier, std::string_view text) {
    const auto view = find(identifier);
    if (!view) {
        return notFound(identifier);
    }
    // This is checked before the tap below, so a wrong identifier, say that of a button, does not
    // set off its action.
    if (!view->isKeyInput()) {
        return ::testing::AssertionFailure() << "\"" << identifier << "\" takes no typed text";
    }
    // A view that is already being edited is not tapped again. The result of the tap is ignored,
    // since what counts is whether the view has become first responder.
    if (!view->isFirstResponder()) {
        if (auto* control = dynamic_cast<ui::Control*>(view.get())) {
            control->tap();
        } else {
            view->simulateTouch();
        }
        // Focus may be moved by work queued on the main queue, so that work must run before the
        // check.
        drainMain();
        if (!view->isFirstResponder()) {
            return ::testing::AssertionFailure() << "\"" << identifier << "\" did not begin editing on a tap";
        }
    }
    const bool typed = typeInto(*view, text);
    drainMain();
    if (!typed) {
        return ::testing::AssertionFailure() << "\"" << identifier << "\" refused the typing";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult endEditing(std::string_view identifier) {
    const auto view = find(identifier);
    if (!view) {
        return notFound(identifier);
    }
    const bool ended = view->resignFirstResponder();
    drainMain();
    if (!ended) {
        return ::testing::AssertionFailure() << "\"" << identifier << "\" refused to end editing";
    }
    return ::testing::AssertionSuccess();
}

std::shared_ptr<ui::AlertController> presentedAlert() {
    for (const auto& window : windowsTopmostFirst()) {
        auto shown = window->rootViewController();
        if (!shown) {
            continue;
        }
        // The chain is followed to its last controller, so an alert with another controller
        // presented over it is not returned.
        while (auto next = shown->presentedViewController()) {
            shown = next;
        }
        // A window whose last controller is no alert does not end the search; the windows below it
        // are still tried.
        if (auto alert = std::dynamic_pointer_cast<ui::AlertController>(shown)) {
            return alert;
        }
    }
    return nullptr;
}

::testing::AssertionResult tapAlertAction(const std::string& title) {
    const auto alert = presentedAlert();
    if (!alert) {
        return ::testing::AssertionFailure() << "no alert on screen";
    }
    const auto titles = alert->actionTitles();
    // Looking for the title first separates a misspelt title, answered with the list of those on
    // offer, from an action that exists but refuses the tap.
    if (std::find(titles.begin(), titles.end(), title) == titles.end()) {
        auto failure = ::testing::AssertionFailure() << "the alert has no action \"" << title << "\"; it has:";
        for (const auto& each : titles) {
            failure << " \"" << each << "\"";
        }
        return failure;
    }
    const bool tapped = alert->tapAction(title);
    drainMain();
    if (!tapped) {
        return ::testing::AssertionFailure() << "the alert's action \"" << title << "\" refused the tap";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace testsupport::shopper
