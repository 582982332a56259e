// A switch: on or off. A person's tap (Control::tap) flips it and sends
// value changed; setOn() changes it without sending anything, as on the
// platform.
//
// Thread-safety: main thread only.
#pragma once

#include <optional>

#include "platform/ui/Control.h"

namespace platform::ui {

class Switch : public Control {
public:
    static std::shared_ptr<Switch> create(bool on = false);

    explicit Switch(Rect frame = {0, 0, 51, 31});

    bool isOn() const { return on_; }
    virtual void setOn(bool on, bool animated = false);
    const std::optional<Color>& onTintColor() const { return onTint_; }
    void setOnTintColor(std::optional<Color> color) { onTint_ = std::move(color); }

    void touchesEnded(Point point) override;
    std::string dumpDescription() const override;

private:
    bool on_ = false;
    std::optional<Color> onTint_;
};

}  // namespace platform::ui
