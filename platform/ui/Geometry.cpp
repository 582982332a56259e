/*
 * Turns geometry values into text, and rectangles into JSON and back. The text forms share one
 * number formatter. The two JSON functions use the same four keys, so the reader accepts what the
 * writer makes.
 */
#include "platform/ui/Geometry.h"

#include <charconv>

namespace platform::ui {

namespace {

std::string number(double value) {
    char buffer[32];
    // The shortest digits that read back as the same double: 17.0 gives "17". They take at most 24
    // characters, so the buffer is large enough.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace

std::string describe(const Rect& rect) {
    return "(" + number(rect.origin.x) + ", " + number(rect.origin.y) + ", " + number(rect.size.width) + ", " +
           number(rect.size.height) + ")";
}

std::string describe(const Point& point) { return "(" + number(point.x) + ", " + number(point.y) + ")"; }

std::string describe(const Size& size) { return "(" + number(size.width) + ", " + number(size.height) + ")"; }

std::string describe(const EdgeInsets& insets) {
    return "(" + number(insets.top) + ", " + number(insets.left) + ", " + number(insets.bottom) + ", " +
           number(insets.right) + ")";
}

nlohmann::json toJSON(const Rect& rect) {
    return {{"x", rect.origin.x}, {"y", rect.origin.y}, {"width", rect.size.width}, {"height", rect.size.height}};
}

std::optional<Rect> rectFromJSON(const nlohmann::json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    // All four keys are checked before any is read, since a missing key or a non-number must give
    // nothing rather than fail inside get(). Integers pass as well as fractions.
    for (const char* key : {"x", "y", "width", "height"}) {
        if (!value.contains(key) || !value[key].is_number()) {
            return std::nullopt;
        }
    }
    return Rect(value["x"].get<double>(), value["y"].get<double>(), value["width"].get<double>(),
                value["height"].get<double>());
}

}  // namespace platform::ui
