#include "platform/ui/Screen.h"

#include "platform/foundation/InternalException.h"

namespace platform::ui {

Screen& Screen::main() {
    static Screen* screen = new Screen();  // never destroyed
    return *screen;
}

Rect Screen::bounds() const {
    std::lock_guard lock(mutex_);
    return Rect({0, 0}, size_);
}

double Screen::scale() const {
    std::lock_guard lock(mutex_);
    return scale_;
}

void Screen::setSize(Size size) {
    if (!(size.width > 0 && size.height > 0)) {
        throw InternalException("NSInvalidArgumentException", "the screen size must be positive");
    }
    std::lock_guard lock(mutex_);
    size_ = size;
}

void Screen::setScale(double scale) {
    if (!(scale > 0)) {
        throw InternalException("NSInvalidArgumentException", "the screen scale must be positive");
    }
    std::lock_guard lock(mutex_);
    scale_ = scale;
}

void Screen::reset() {
    std::lock_guard lock(mutex_);
    size_ = kDefaultSize;
    scale_ = kDefaultScale;
}

}  // namespace platform::ui
