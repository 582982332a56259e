// One button of an alert: a title, a style and the handler that runs after
// the alert has been dismissed by a tap on it.
//
// Thread-safety: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform::ui {

class AlertAction {
public:
    enum class Style { Default = 0, Cancel = 1, Destructive = 2 };
    using Handler = std::function<void(AlertAction&)>;

    static std::shared_ptr<AlertAction> create(std::optional<std::string> title, Style style,
                                               Handler handler = nullptr);

    AlertAction(std::optional<std::string> title, Style style, Handler handler);
    AlertAction(const AlertAction&) = delete;
    AlertAction& operator=(const AlertAction&) = delete;

    const std::optional<std::string>& title() const { return title_; }
    Style style() const { return style_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    const Handler& handler() const { return handler_; }

private:
    std::optional<std::string> title_;
    Style style_;
    bool enabled_ = true;
    Handler handler_;
};

}  // namespace platform::ui
