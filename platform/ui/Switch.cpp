/*
 * Keeps the on state: a tap flips it and reports the change, while setOn() just stores it.
 */
#include "platform/ui/Switch.h"

namespace platform::ui {

std::shared_ptr<Switch> Switch::create(bool on) {
    auto view = std::make_shared<Switch>();
    view->setOn(on);
    return view;
}

Switch::Switch(Rect frame) : Control(frame) {}

void Switch::setOn(bool on, bool /*animated*/) { on_ = on; }

void Switch::touchesEnded(Point point) {
    // Flipped before the actions are sent, so a handler calling isOn() reads the new state.
    on_ = !on_;
    sendActionsForControlEvents(ControlEvents::ValueChanged);
    Control::touchesEnded(point);
}

std::string Switch::dumpDescription() const {
    std::string out = on_ ? "on" : "off";
    if (auto base = Control::dumpDescription(); !base.empty()) {
        out += " " + base;
    }
    return out;
}

}  // namespace platform::ui
