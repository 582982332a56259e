/*
 * Keeps a list of registrations, each pairing an event mask with a call, and the three flags that
 * make up the control's state. Touch handlers update the highlight first and then send their
 * events, so actions see the new state. Sending picks the registrations whose mask overlaps the
 * events and whose target, if they have one, is still alive. Registrations of dead targets stay in
 * the list but are skipped by sending and by the queries.
 */
#include "platform/ui/Control.h"

#include <algorithm>

#include "platform/ui/MainThread.h"

namespace platform::ui {

Control::Control(Rect frame) : View(frame) {}

void Control::setEnabled(bool enabled) {
    // Setting the value it already has does not call stateDidChange(), so subclasses hear only of
    // real changes.
    if (enabled_ != enabled) {
        enabled_ = enabled;
        stateDidChange();
    }
}

void Control::setSelected(bool selected) {
    if (selected_ != selected) {
        selected_ = selected;
        stateDidChange();
    }
}

void Control::setHighlighted(bool highlighted) {
    if (highlighted_ != highlighted) {
        highlighted_ = highlighted;
        stateDidChange();
    }
}

// Combines the flags as bits: highlighted and selected together give 1 | 4 = 5, and an enabled
// control with neither gives 0, which is Normal.
ControlState Control::state() const {
    unsigned state = 0;
    if (highlighted_) {
        state |= static_cast<unsigned>(ControlState::Highlighted);
    }
    if (!enabled_) {
        state |= static_cast<unsigned>(ControlState::Disabled);
    }
    if (selected_) {
        state |= static_cast<unsigned>(ControlState::Selected);
    }
    return static_cast<ControlState>(state);
}

Control::ActionId Control::addAction(std::function<void(Control&)> action, ControlEvents events) {
    // Goes through the virtual addTargetAction, so a subclass that refuses registrations refuses
    // closures too.
    return addTargetAction({{}, false, {}, events, std::move(action), 0});
}

Control::ActionId Control::addTargetAction(TargetAction entry) {
    requireMainThread("Control::addTarget");
    if (!entry.call || !any(entry.events)) {
        // Ids start at 1, so 0 can mean that nothing was recorded.
        return 0;
    }
    entry.id = nextId_++;
    actions_.push_back(std::move(entry));
    return actions_.back().id;
}

// Clears the bits first and erases afterwards: a mask of TouchDown | TouchUpInside (65) loses
// TouchUpInside (64) and stays with 1, while a mask reduced to 0 is erased.
void Control::removeWhere(ControlEvents events, const std::function<bool(const TargetAction&)>& matches) {
    for (auto& entry : actions_) {
        if (matches(entry)) {
            entry.events = entry.events & ~events;
        }
    }
    actions_.erase(std::remove_if(actions_.begin(), actions_.end(), [](const auto& e) { return !any(e.events); }),
                   actions_.end());
}

void Control::removeTarget(const std::shared_ptr<void>& target, ControlEvents events) {
    removeWhere(events, [&](const TargetAction& entry) { return !target || sameTarget(entry, target); });
}

void Control::removeAction(ActionId id) {
    actions_.erase(std::remove_if(actions_.begin(), actions_.end(), [id](const auto& e) { return e.id == id; }),
                   actions_.end());
}

std::vector<std::shared_ptr<void>> Control::allTargets() const {
    std::vector<std::shared_ptr<void>> targets;
    for (const auto& entry : actions_) {
        if (auto target = entry.target.lock();
            target && std::find(targets.begin(), targets.end(), target) == targets.end()) {
            targets.push_back(target);
        }
    }
    return targets;
}

ControlEvents Control::allControlEvents() const {
    ControlEvents all = ControlEvents::None;
    for (const auto& entry : actions_) {
        if (!entry.hasTarget || !entry.target.expired()) {
            all = all | entry.events;
        }
    }
    return all;
}

std::size_t Control::actionCount(ControlEvents events) const {
    return static_cast<std::size_t>(std::count_if(actions_.begin(), actions_.end(), [&](const auto& e) {
        return any(e.events & events) && (!e.hasTarget || !e.target.expired());
    }));
}

void Control::sendActionsForControlEvents(ControlEvents events) {
    requireMainThread("sendActionsForControlEvents");
    // Holds the control until the last call returns, since an action may release its owner; the
    // control must already be owned by a shared_ptr.
    auto self = shared_from_this();
    // Actions may add or remove actions; the ones registered now run.
    std::vector<std::function<void(Control&)>> calls;
    for (const auto& entry : actions_) {
        if (any(entry.events & events) && (!entry.hasTarget || !entry.target.expired())) {
            // Copying the calls keeps the loop below valid when an action changes actions_. An
            // action removed by an earlier one still runs this time.
            calls.push_back(entry.call);
        }
    }
    for (auto& call : calls) {
        call(*this);
    }
}

bool Control::tap() { return simulateTouch(); }

void Control::touchesBegan(Point /*point*/) {
    setHighlighted(true);
    sendActionsForControlEvents(ControlEvents::TouchDown);
}

void Control::touchesEnded(Point /*point*/) {
    setHighlighted(false);
    // Both events go out in one send, so a registration for both runs once.
    sendActionsForControlEvents(ControlEvents::TouchUpInside | ControlEvents::PrimaryActionTriggered);
}

void Control::touchesCancelled(Point /*point*/) {
    setHighlighted(false);
    sendActionsForControlEvents(ControlEvents::TouchCancel);
}

std::string Control::dumpDescription() const {
    std::string out;
    if (!enabled_) {
        out += "disabled";
    }
    if (selected_) {
        out += out.empty() ? "selected" : " selected";
    }
    return out;
}

}  // namespace platform::ui
