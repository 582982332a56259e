// An alert (or action sheet): a title, a message, text fields and ordered
// actions, presented over a controller. Its view holds a label for the
// title and the message and one button per action, in the order added,
// each with the action's title as accessibility identifier.
//
// tapAction() is a person tapping an action (as is tapping its button):
// refused (false) when the alert is not presented or the action is
// disabled or unknown; otherwise the alert is dismissed and then the
// action's handler runs, as on the platform. Adding a second cancel action
// throws InternalException, as the platform raises.
//
// Thread-safety: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/AlertAction.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {

class Button;
class Label;
class TextField;

class AlertController : public ViewController {
public:
    enum class Style { ActionSheet = 0, Alert = 1 };

    static std::shared_ptr<AlertController> create(std::optional<std::string> title, std::optional<std::string> message,
                                                   Style style = Style::Alert);

    AlertController(std::optional<std::string> title, std::optional<std::string> message, Style style);

    const std::optional<std::string>& alertTitle() const { return alertTitle_; }
    void setAlertTitle(std::optional<std::string> title) { alertTitle_ = std::move(title); }
    const std::optional<std::string>& message() const { return message_; }
    void setMessage(std::optional<std::string> message) { message_ = std::move(message); }
    Style preferredStyle() const { return style_; }

    void addAction(const std::shared_ptr<AlertAction>& action);
    const std::vector<std::shared_ptr<AlertAction>>& actions() const { return actions_; }
    const std::shared_ptr<AlertAction>& preferredAction() const { return preferred_; }
    // REQUIRES: one of the actions.
    void setPreferredAction(std::shared_ptr<AlertAction> action) { preferred_ = std::move(action); }
    // Alerts only (an action sheet throws InternalException).
    void addTextField(std::function<void(TextField&)> configure = nullptr);
    const std::vector<std::shared_ptr<TextField>>& textFields() const { return textFields_; }

    // The actions' titles in order ("" for an untitled action).
    std::vector<std::string> actionTitles() const;

    bool tapAction(std::size_t index);
    // The first action with `title`.
    bool tapAction(const std::string& title);
    // The button showing the action at `index` (loads the view).
    std::shared_ptr<Button> buttonForAction(std::size_t index);

    void loadView() override;

private:
    void addButton(std::size_t index);

    std::optional<std::string> alertTitle_;
    std::optional<std::string> message_;
    Style style_;
    std::vector<std::shared_ptr<AlertAction>> actions_;
    std::shared_ptr<AlertAction> preferred_;
    std::vector<std::shared_ptr<TextField>> textFields_;
    std::vector<std::shared_ptr<Button>> buttons_;
};

}  // namespace platform::ui
