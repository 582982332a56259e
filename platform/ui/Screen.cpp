/*
 * Keeps the main screen's size and scale in one guarded value, which bounds() reads to build a
 * rectangle at (0, 0).
 */
#include "platform/ui/Screen.h"

#include "platform/foundation/InternalException.h"

namespace platform::ui {

Screen& Screen::main() {
    static Screen* screen = new Screen();  // never destroyed
    return *screen;
}

Rect Screen::bounds() const { return Rect({0, 0}, metrics_.get(&Metrics::size)); }

double Screen::scale() const { return metrics_.get(&Metrics::scale); }

void Screen::setSize(Size size) {
    // Written as a negated test so that NaN, which fails every > comparison, is refused along with
    // zero and negative sizes.
    if (!(size.width > 0 && size.height > 0)) {
        throw InternalException("NSInvalidArgumentException", "the screen size must be positive");
    }
    metrics_.set(&Metrics::size, size);
}

void Screen::setScale(double scale) {
    if (!(scale > 0)) {
        throw InternalException("NSInvalidArgumentException", "the screen scale must be positive");
    }
    metrics_.set(&Metrics::scale, scale);
}

void Screen::reset() { metrics_.set(Metrics{}); }

}  // namespace platform::ui
