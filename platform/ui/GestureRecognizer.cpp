/*
 * Passes a tap through the enabled flag, the delegate and then the actions, and converts the
 * recorded touch point for other views. The base refuses taps, so a subclass calls recognize()
 * from its own handleTap().
 */
#include "platform/ui/GestureRecognizer.h"

#include <algorithm>

#include "platform/ui/View.h"

namespace platform::ui {

void GestureRecognizer::removeTarget(const std::shared_ptr<void>& target) {
    actions_.erase(std::remove_if(actions_.begin(), actions_.end(),
                                  [&](const Entry& entry) {
                                      // Neither owner ordering before the other means both share
                                      // one owner, which holds even for an expired target. The
                                      // hasTarget test keeps plain actions from matching a null
                                      // target.
                                      return entry.hasTarget && !entry.target.owner_before(target) &&
                                             !target.owner_before(entry.target);
                                  }),
                   actions_.end());
}

Point GestureRecognizer::locationInView(const std::shared_ptr<const View>& other) const {
    auto own = view_.lock();
    if (!own || !other || other == own) {
        return location_;
    }
    return own->convertPointTo(location_, other);
}

bool GestureRecognizer::handleTap(Point /*location*/) { return false; }

bool GestureRecognizer::recognize(Point location) {
    if (!enabled_) {
        return false;
    }
    if (auto d = delegate_.lock()) {
        if (!d->gestureRecognizerShouldReceiveTouch(*this, location) || !d->gestureRecognizerShouldBegin(*this)) {
            return false;
        }
    }
    // Keeps the recognizer alive if an action drops its last outside reference, as state_ is
    // written after the loop.
    auto self = shared_from_this();
    location_ = location;
    state_ = State::Ended;
    auto actions = actions_;  // an action may add or remove actions
    for (auto& entry : actions) {
        entry.action(*this);
    }
    state_ = State::Possible;
    return true;
}

}  // namespace platform::ui
