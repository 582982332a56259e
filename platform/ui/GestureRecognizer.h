// Gesture recognizers: objects attached to a view that turn a person's
// touches into actions. The base keeps the state, the delegate, the
// enabled flag and the target-action list; TapGestureRecognizer recognizes
// taps. A view owns its recognizers; a recognizer holds its view weakly.
//
// Thread-safety: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/Geometry.h"

namespace platform::ui {

class GestureRecognizer;
class View;

// The delegate's questions; every answer defaults to yes. Held weakly.
class GestureRecognizerDelegate {
public:
    virtual ~GestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer& /*recognizer*/) { return true; }
    virtual bool gestureRecognizerShouldReceiveTouch(GestureRecognizer& /*recognizer*/, Point /*locationInView*/) {
        return true;
    }
};

class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
    enum class State { Possible = 0, Began = 1, Changed = 2, Ended = 3, Cancelled = 4, Failed = 5 };
    using Action = std::function<void(GestureRecognizer&)>;

    GestureRecognizer() = default;
    GestureRecognizer(const GestureRecognizer&) = delete;
    GestureRecognizer& operator=(const GestureRecognizer&) = delete;
    virtual ~GestureRecognizer() = default;

    // Adds an action run each time the gesture is recognized.
    void addAction(Action action) { actions_.push_back({{}, false, std::move(action)}); }
    // Adds `method` of `target`, which is held weakly: once the target is
    // gone the action does nothing.
    template <class T>
    void addTarget(const std::shared_ptr<T>& target, void (T::*method)(GestureRecognizer&)) {
        std::weak_ptr<T> weak = target;
        actions_.push_back({weak, true, [weak, method](GestureRecognizer& recognizer) {
                                if (auto strong = weak.lock()) {
                                    ((*strong).*method)(recognizer);
                                }
                            }});
    }
    // Removes every action added with `target`.
    void removeTarget(const std::shared_ptr<void>& target);

    std::shared_ptr<View> view() const { return view_.lock(); }
    State state() const { return state_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    // Whether the view's own touches are cancelled when the gesture is
    // recognized (yes by default, as on the platform).
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool cancels) { cancelsTouchesInView_ = cancels; }
    void setDelegate(std::weak_ptr<GestureRecognizerDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<GestureRecognizerDelegate> delegate() const { return delegate_.lock(); }

    // Where the last recognized touch was, in `view`'s coordinates (the
    // recognizer's view when null).
    Point locationInView(const std::shared_ptr<const View>& view = nullptr) const;

    // Offers a tap at `location` (in the recognizer's view). Answers whether
    // this recognizer recognized it and ran its actions. The base
    // recognizes no taps.
    virtual bool handleTap(Point location);

protected:
    // Runs the delegate's questions and then the actions with the state set
    // to Ended (back to Possible afterwards). Answers false, running
    // nothing, when disabled or the delegate declines.
    bool recognize(Point location);

private:
    friend class View;

    struct Entry {
        std::weak_ptr<void> target;
        bool hasTarget;
        Action action;
    };

    std::weak_ptr<View> view_;
    State state_ = State::Possible;
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
    std::weak_ptr<GestureRecognizerDelegate> delegate_;
    std::vector<Entry> actions_;
    Point location_;
};

}  // namespace platform::ui
