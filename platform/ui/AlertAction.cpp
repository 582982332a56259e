/*
 * Builds an alert button's data by moving the title and handler into it; an empty handler is
 * accepted, and AlertController tests for one.
 */
#include "platform/ui/AlertAction.h"

namespace platform::ui {

std::shared_ptr<AlertAction> AlertAction::create(std::optional<std::string> title, Style style, Handler handler) {
    return std::make_shared<AlertAction>(std::move(title), style, std::move(handler));
}

AlertAction::AlertAction(std::optional<std::string> title, Style style, Handler handler)
    : title_(std::move(title)), style_(style), handler_(std::move(handler)) {}

}  // namespace platform::ui
