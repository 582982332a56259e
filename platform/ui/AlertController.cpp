/*
 * Collects an alert's actions and text fields and turns them into views, either in loadView or at
 * once when the view is already loaded. Every button leads to tapAction by index, which dismisses
 * the alert and runs the action's handler from the dismissal's completion. The entries of buttons_
 * follow the order of actions_, so one index serves for both.
 */
#include "platform/ui/AlertController.h"

#include <algorithm>

#include "platform/foundation/InternalException.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"

namespace platform::ui {

std::shared_ptr<AlertController> AlertController::create(std::optional<std::string> title,
                                                         std::optional<std::string> message, Style style) {
    return std::make_shared<AlertController>(std::move(title), std::move(message), style);
}

AlertController::AlertController(std::optional<std::string> title, std::optional<std::string> message, Style style)
    : alertTitle_(std::move(title)), message_(std::move(message)), style_(style) {
    setModalPresentationStyle(ModalPresentationStyle::Custom);
}

void AlertController::addAction(const std::shared_ptr<AlertAction>& action) {
    requireMainThread("AlertController::addAction");
    if (!action) {
        return;
    }
    // Checked before the action is stored, so a second cancel action throws and leaves the list
    // unchanged.
    if (action->style() == AlertAction::Style::Cancel &&
        std::any_of(actions_.begin(), actions_.end(),
                    [](const auto& a) { return a->style() == AlertAction::Style::Cancel; })) {
        throw InternalException("NSInternalInconsistencyException",
                                "UIAlertController can only have one action with a style of UIAlertActionStyleCancel");
    }
    actions_.push_back(action);
    // Before the view is loaded nothing more is needed, because loadView makes a button for every
    // stored action.
    if (isViewLoaded()) {
        addButton(actions_.size() - 1);
    }
}

void AlertController::addTextField(std::function<void(TextField&)> configure) {
    if (style_ != Style::Alert) {
        throw InternalException(
            "NSInternalInconsistencyException",
            "Text fields can only be added to an alert controller of style UIAlertControllerStyleAlert");
    }
    auto field = TextField::create({16, 0, 238, 28});
    // Runs before the field is stored or shown, so a configure that throws leaves the alert
    // without the new field.
    if (configure) {
        configure(*field);
    }
    textFields_.push_back(field);
    if (isViewLoaded()) {
        view()->addSubview(field);
    }
}

std::vector<std::string> AlertController::actionTitles() const {
    std::vector<std::string> titles;
    for (const auto& action : actions_) {
        titles.push_back(action->title().value_or(""));
    }
    return titles;
}

void AlertController::loadView() {
    auto root = View::create(Screen::main().bounds());
    // Set before the buttons are made, because addButton adds each one to view().
    setView(root);
    auto title = Label::create(alertTitle_.value_or(""), {16, 0, 238, 22});
    title->setFont(Font::boldSystemFont(17));
    root->addSubview(title);
    auto message = Label::create(message_.value_or(""), {16, 22, 238, 44});
    message->setNumberOfLines(0);
    root->addSubview(message);
    for (const auto& field : textFields_) {
        root->addSubview(field);
    }
    buttons_.clear();
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        addButton(i);
    }
}

void AlertController::addButton(std::size_t index) {
    const auto& action = actions_[index];
    auto button = Button::create(ButtonType::System, {0, 80 + 44.0 * static_cast<double>(index), 270, 44});
    button->setTitle(action->title().value_or(""), ControlState::Normal);
    button->setAccessibilityIdentifier(action->title().value_or(""));
    // The enabled state is copied when the button is made; tapAction reads the action's own flag
    // again at the tap.
    button->setEnabled(action->isEnabled());
    // The controller holds its buttons, so a strong reference in the callback would form a cycle
    // and keep the controller alive.
    std::weak_ptr<AlertController> weak = sharedAs<AlertController>();
    std::weak_ptr<AlertAction> weakAction = action;
    button->addAction(
        [weak, weakAction](Control&) {
            auto self = weak.lock();
            auto a = weakAction.lock();
            if (!self || !a) {
                return;
            }
            // The position is looked up at the tap from the action itself, so the callback does
            // not depend on an index remembered from earlier.
            auto found = std::find(self->actions_.begin(), self->actions_.end(), a);
            if (found != self->actions_.end()) {
                self->tapAction(static_cast<std::size_t>(found - self->actions_.begin()));
            }
        },
        ControlEvents::TouchUpInside);
    view()->addSubview(button);
    if (buttons_.size() <= index) {
        buttons_.resize(index + 1);
    }
    buttons_[index] = button;
}

std::shared_ptr<Button> AlertController::buttonForAction(std::size_t index) {
    // Asks for the view first, since buttons_ is filled only once the view is loaded.
    view();
    return index < buttons_.size() ? buttons_[index] : nullptr;
}

bool AlertController::tapAction(std::size_t index) {
    requireMainThread("AlertController::tapAction");
    // Refuses an index out of range, a disabled action or an alert that is not being presented, so
    // true means a dismissal was requested, not that the handler has already run.
    if (index >= actions_.size() || !actions_[index]->isEnabled() || !presentingViewController()) {
        return false;
    }
    auto self = sharedAs<AlertController>();
    auto action = actions_[index];
    // The completion holds its own reference to the action, so the handler can still run if the
    // controller is gone by then.
    dismiss(true, [action] {
        if (action->handler()) {
            action->handler()(*action);
        }
    });
    return true;
}

bool AlertController::tapAction(const std::string& title) {
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        // The first action with this title decides: if it is disabled the result is false, even
        // when a later one has the same title. An action without a title never matches, not even
        // an empty string, although actionTitles lists it as one.
        if (actions_[i]->title() == title) {
            return tapAction(i);
        }
    }
    return false;
}

}  // namespace platform::ui
