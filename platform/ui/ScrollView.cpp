/*
 * Moves content by changing the bounds origin and tells the delegate about it; a simulated drag
 * wraps that same change in the begin and end callbacks.
 */
#include "platform/ui/ScrollView.h"

#include "platform/ui/MainThread.h"

namespace platform::ui {

ScrollView::ScrollView(Rect frame) : View(frame) { setClipsToBounds(true); }

void ScrollView::setContentOffset(Point offset, bool animated) {
    if (offset == contentOffset()) {
        return;
    }
    setBoundsOrigin(offset);
    // Holds the view alive through the callbacks below, in which a delegate may drop the last
    // other reference.
    auto self = shared_from_this();
    if (auto d = scrollDelegate()) {
        d->scrollViewDidScroll(*this);
        if (animated) {
            d->scrollViewDidEndScrollingAnimation(*this);
        }
    }
}

bool ScrollView::simulateScroll(Point offset) {
    requireMainThread("simulateScroll");
    if (!canReceiveTouches() || !scrollEnabled_) {
        return false;
    }
    auto self = shared_from_this();
    if (auto d = scrollDelegate()) {
        d->scrollViewWillBeginDragging(*this);
    }
    setContentOffset(offset, false);
    // Locked again because the delegate may have been replaced or released during the scroll
    // callbacks.
    if (auto d = scrollDelegate()) {
        d->scrollViewDidEndDragging(*this, false);
    }
    return true;
}

std::string ScrollView::dumpDescription() const {
    std::string out = "offset=" + describe(contentOffset()) + " contentSize=" + describe(contentSize_);
    if (contentInset_ != EdgeInsets{}) {
        out += " inset=" + describe(contentInset_);
    }
    return out;
}

}  // namespace platform::ui
