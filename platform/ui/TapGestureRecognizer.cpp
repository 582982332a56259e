/*
 * Recognizes taps only while one tap is required; a simulated tap first checks the view, then
 * takes the same handleTap() path.
 */
#include "platform/ui/TapGestureRecognizer.h"

#include "platform/ui/View.h"

namespace platform::ui {

bool TapGestureRecognizer::handleTap(Point location) {
    if (tapsRequired_ != 1) {
        return false;
    }
    return recognize(location);
}

bool TapGestureRecognizer::simulateTap(Point location) {
    auto target = view();
    return target && target->canReceiveTouches() && handleTap(location);
}

}  // namespace platform::ui
