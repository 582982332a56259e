// A control: a view that turns a person's touches into events (touch down,
// touch up inside, value changed, editing events...) and sends each event
// to the actions registered for it, in the order they were added.
//
// Targets are held weakly, as on the platform: once a target is gone its
// actions do nothing. Plain closures (addAction) hold what they capture.
// tap() is what a person's tap does: refused (false) when the control or
// an ancestor cannot receive touches (View.h) or the control is disabled;
// otherwise touch down, then touch up inside (and primary action
// triggered) are sent, and true is answered.
//
// Thread-safety: main thread only.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/View.h"

namespace platform::ui {

enum class ControlEvents : std::uint32_t {
    None = 0,
    TouchDown = 1u << 0,
    TouchDownRepeat = 1u << 1,
    TouchDragInside = 1u << 2,
    TouchDragOutside = 1u << 3,
    TouchDragEnter = 1u << 4,
    TouchDragExit = 1u << 5,
    TouchUpInside = 1u << 6,
    TouchUpOutside = 1u << 7,
    TouchCancel = 1u << 8,
    ValueChanged = 1u << 12,
    PrimaryActionTriggered = 1u << 13,
    EditingDidBegin = 1u << 16,
    EditingChanged = 1u << 17,
    EditingDidEnd = 1u << 18,
    EditingDidEndOnExit = 1u << 19,
    AllTouchEvents = 0x00000FFFu,
    AllEditingEvents = 0x000F0000u,
    AllEvents = 0xFFFFFFFFu,
};

constexpr ControlEvents operator|(ControlEvents a, ControlEvents b) {
    return static_cast<ControlEvents>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr ControlEvents operator&(ControlEvents a, ControlEvents b) {
    return static_cast<ControlEvents>(static_cast<std::uint32_t>(a) & static_cast<std::uint32_t>(b));
}
constexpr ControlEvents operator~(ControlEvents a) {
    return static_cast<ControlEvents>(~static_cast<std::uint32_t>(a));
}
constexpr bool any(ControlEvents a) { return static_cast<std::uint32_t>(a) != 0; }

// Control states, combinable, with the platform's values.
enum class ControlState : unsigned { Normal = 0, Highlighted = 1, Disabled = 2, Selected = 4, Focused = 8 };
constexpr ControlState operator|(ControlState a, ControlState b) {
    return static_cast<ControlState>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

enum class ContentHorizontalAlignment { Center = 0, Left = 1, Right = 2, Fill = 3, Leading = 4, Trailing = 5 };
enum class ContentVerticalAlignment { Center = 0, Top = 1, Bottom = 2, Fill = 3 };

class Control : public View {
public:
    using ActionId = std::uint64_t;

    // One registration: what addTarget() and addAction() record.
    struct TargetAction {
        std::weak_ptr<void> target;  // empty for a closure
        bool hasTarget = false;
        std::any method;  // the member function pointer, for removal
        ControlEvents events = ControlEvents::None;
        std::function<void(Control&)> call;
        ActionId id = 0;
    };

    explicit Control(Rect frame = {});

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    ControlState state() const;
    ContentHorizontalAlignment contentHorizontalAlignment() const { return horizontal_; }
    void setContentHorizontalAlignment(ContentHorizontalAlignment a) { horizontal_ = a; }
    ContentVerticalAlignment contentVerticalAlignment() const { return vertical_; }
    void setContentVerticalAlignment(ContentVerticalAlignment a) { vertical_ = a; }

    // `method` of `target` for `events`.
    template <class T>
    void addTarget(const std::shared_ptr<T>& target, void (T::*method)(), ControlEvents events) {
        std::weak_ptr<T> weak = target;
        addTargetAction({weak, true, method, events,
                         [weak, method](Control&) {
                             if (auto strong = weak.lock()) {
                                 ((*strong).*method)();
                             }
                         },
                         0});
    }
    // `method` of `target` with the sender, which must be an S (a
    // std::bad_cast is thrown otherwise).
    template <class T, class S>
    void addTarget(const std::shared_ptr<T>& target, void (T::*method)(S&), ControlEvents events) {
        std::weak_ptr<T> weak = target;
        addTargetAction({weak, true, method, events,
                         [weak, method](Control& sender) {
                             if (auto strong = weak.lock()) {
                                 ((*strong).*method)(dynamic_cast<S&>(sender));
                             }
                         },
                         0});
    }
    // A closure for `events`; answers its id for removeAction().
    ActionId addAction(std::function<void(Control&)> action, ControlEvents events);
    // Records a registration. Virtual so a control can refuse every added
    // action (it then throws); its own code calls Control::addTargetAction.
    virtual ActionId addTargetAction(TargetAction entry);

    // Removes `events` from the registrations of `target` with `method`;
    // a registration left with no event goes.
    template <class T, class M>
    void removeTarget(const std::shared_ptr<T>& target, M method, ControlEvents events) {
        removeWhere(events, [&](const TargetAction& entry) {
            const M* stored = std::any_cast<M>(&entry.method);
            return sameTarget(entry, target) && stored != nullptr && *stored == method;
        });
    }
    // Removes `events` from every registration of `target` (of every
    // target, closures included, when `target` is null).
    void removeTarget(const std::shared_ptr<void>& target, ControlEvents events);
    void removeAction(ActionId id);

    // The live targets, each once, in registration order.
    std::vector<std::shared_ptr<void>> allTargets() const;
    // The events that have at least one registration.
    ControlEvents allControlEvents() const;
    // How many registrations would run for any of `events`.
    std::size_t actionCount(ControlEvents events) const;

    // Runs the registrations for any of `events`, in registration order.
    virtual void sendActionsForControlEvents(ControlEvents events);

    // A person's tap; see the header comment.
    bool tap();

    bool isControl() const override { return true; }
    bool acceptsTouches() const override { return enabled_; }
    void touchesBegan(Point point) override;
    void touchesEnded(Point point) override;
    void touchesCancelled(Point point) override;
    std::string dumpDescription() const override;

protected:
    // Called after the enabled, selected or highlighted state changed.
    virtual void stateDidChange() {}

private:
    static bool sameTarget(const TargetAction& entry, const std::shared_ptr<void>& target) {
        return entry.hasTarget && !entry.target.owner_before(target) && !target.owner_before(entry.target);
    }
    void removeWhere(ControlEvents events, const std::function<bool(const TargetAction&)>& matches);

    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    ContentHorizontalAlignment horizontal_ = ContentHorizontalAlignment::Center;
    ContentVerticalAlignment vertical_ = ContentVerticalAlignment::Center;
    std::vector<TargetAction> actions_;
    ActionId nextId_ = 1;
};

}  // namespace platform::ui
