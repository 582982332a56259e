/*
 * Counts the rectangles containing a point: inside two, even-odd leaves it out while non-zero
 * covers it.
 */
#include "platform/ui/ShapeLayer.h"

namespace platform::ui {

bool ShapeLayer::fillContains(Point point) const {
    int inside = 0;
    for (const auto& rect : path_) {
        if (rect.contains(point)) {
            ++inside;
        }
    }
    return fillRule_ == FillRule::EvenOdd ? inside % 2 == 1 : inside > 0;
}

}  // namespace platform::ui
