// The express forms' button: one background colour while enabled and
// another while disabled, a corner radius on its layer, and underlined
// titles for link-like buttons.
//
// Disabling saves the current background as the enabled colour and shows
// the disabled one; enabling puts the saved colour back. Setting the state
// it already has leaves the background alone.
//
// Thread-safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Button.h"

class TRQRPDButton : public platform::ui::Button {
public:
    static std::shared_ptr<TRQRPDButton> create(platform::ui::Rect frame = {},
                                                platform::ui::ButtonType type = platform::ui::ButtonType::Custom) {
        return std::make_shared<TRQRPDButton>(frame, type);
    }

    explicit TRQRPDButton(platform::ui::Rect frame = {},
                          platform::ui::ButtonType type = platform::ui::ButtonType::Custom)
        : Button(frame, type) {}

    // The layer's corner radius; setting it also makes the layer clip to
    // its bounds.
    double cornerRadius() const;
    void setCornerRadius(double radius);

    const std::optional<platform::ui::Color>& disabledBackgroundColor() const { return disabledBackgroundColor_; }
    void setDisabledBackgroundColor(std::optional<platform::ui::Color> color) {
        disabledBackgroundColor_ = std::move(color);
    }
    // The background to restore on enabling: the one the button had when it
    // was last disabled.
    const std::optional<platform::ui::Color>& enableBackgroundColor() const { return enableBackgroundColor_; }
    void setEnableBackgroundColor(std::optional<platform::ui::Color> color) {
        enableBackgroundColor_ = std::move(color);
    }

    void setEnabled(bool enabled) override;

    // The normal state's title becomes `title` with a single underline, the
    // underline and the text in `color`.
    void setTitleWithUnderline(const std::string& title, const platform::ui::Color& color);

private:
    std::optional<platform::ui::Color> disabledBackgroundColor_;
    std::optional<platform::ui::Color> enableBackgroundColor_;
};
