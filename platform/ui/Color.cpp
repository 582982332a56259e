/*
 * Builds colours whose components are clamped on the way in, so descriptions and comparisons can
 * rely on values from 0 to 1.
 */
#include "platform/ui/Color.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/ui/Image.h"

namespace platform::ui {

namespace {

double clamp01(double v) { return std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0); }

std::string number(double value) {
    char buffer[32];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // whatever the locale: 0.5 gives "0.5", 1 gives "1".
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

bool near(double a, double b) { return std::fabs(a - b) < 1e-9; }

}  // namespace

Color::Color(double red, double green, double blue, double alpha)
    : red_(clamp01(red)), green_(clamp01(green)), blue_(clamp01(blue)), alpha_(clamp01(alpha)) {}

Color Color::patternImage(std::shared_ptr<const Image> image) {
    Color color(0, 0, 0, 1);
    color.pattern_ = std::move(image);
    return color;
}

Color Color::withAlpha(double alpha) const {
    // Copying first keeps the pattern image.
    Color copy = *this;
    copy.alpha_ = clamp01(alpha);
    return copy;
}

std::string Color::description() const {
    if (pattern_) {
        return "pattern(" + pattern_->name() + ")";
    }
    return "rgba(" + number(red_) + ", " + number(green_) + ", " + number(blue_) + ", " + number(alpha_) + ")";
}

bool Color::operator==(const Color& other) const {
    return near(red_, other.red_) && near(green_, other.green_) && near(blue_, other.blue_) &&
           near(alpha_, other.alpha_) && pattern_ == other.pattern_;
}

}  // namespace platform::ui
