// Geometry of the screen toolkit: points, sizes, rectangles and edge insets
// in points (double), with the origin at the top left and y growing down.
//
// Value types; any thread may use them.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace platform::ui {

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

struct EdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
    bool operator==(const EdgeInsets&) const = default;
};

struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}
    constexpr Rect(double x, double y, double width, double height) : origin{x, y}, size{width, height} {}

    double x() const { return origin.x; }
    double y() const { return origin.y; }
    double width() const { return size.width; }
    double height() const { return size.height; }
    double minX() const { return origin.x; }
    double minY() const { return origin.y; }
    double maxX() const { return origin.x + size.width; }
    double maxY() const { return origin.y + size.height; }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    bool isEmpty() const { return size.width <= 0 || size.height <= 0; }

    // Whether `p` lies inside: the top and left edges count, the bottom and
    // right ones do not, as the platform counts them.
    bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    bool intersects(const Rect& other) const {
        return !isEmpty() && !other.isEmpty() && minX() < other.maxX() && other.minX() < maxX() &&
               minY() < other.maxY() && other.minY() < maxY();
    }
    // The rectangle made smaller by `insets` on each side.
    Rect inset(const EdgeInsets& insets) const {
        return {origin.x + insets.left, origin.y + insets.top, size.width - insets.left - insets.right,
                size.height - insets.top - insets.bottom};
    }

    bool operator==(const Rect&) const = default;
};

// "(x, y, w, h)" with the shortest exact spelling of each number.
std::string describe(const Rect& rect);
std::string describe(const Point& point);
std::string describe(const Size& size);
// "(top, left, bottom, right)".
std::string describe(const EdgeInsets& insets);

// A rectangle in JSON, as keyboard notifications carry their frames:
// {"x": .., "y": .., "width": .., "height": ..}.
nlohmann::json toJSON(const Rect& rect);
// The rectangle of such an object; nothing when `value` is not one.
std::optional<Rect> rectFromJSON(const nlohmann::json& value);

}  // namespace platform::ui
