// A colour as the screen toolkit keeps one: red, green, blue and alpha
// components from 0 to 1, or a pattern made from an image. The platform's
// named colours are the static functions below, with the platform's values.
//
// A value type; any thread may use it.
#pragma once

#include <memory>
#include <string>

namespace platform::ui {

class Image;

class Color {
public:
    // Components are clamped to 0...1.
    Color(double red, double green, double blue, double alpha = 1);
    static Color withWhite(double white, double alpha = 1) { return Color(white, white, white, alpha); }
    // A colour that tiles `image`; its components read as 0 and alpha 1.
    static Color patternImage(std::shared_ptr<const Image> image);

    static Color blackColor() { return withWhite(0); }
    static Color darkGrayColor() { return withWhite(1.0 / 3); }
    static Color lightGrayColor() { return withWhite(2.0 / 3); }
    static Color whiteColor() { return withWhite(1); }
    static Color grayColor() { return withWhite(0.5); }
    static Color redColor() { return Color(1, 0, 0); }
    static Color greenColor() { return Color(0, 1, 0); }
    static Color blueColor() { return Color(0, 0, 1); }
    static Color cyanColor() { return Color(0, 1, 1); }
    static Color yellowColor() { return Color(1, 1, 0); }
    static Color magentaColor() { return Color(1, 0, 1); }
    static Color orangeColor() { return Color(1, 0.5, 0); }
    static Color purpleColor() { return Color(0.5, 0, 0.5); }
    static Color brownColor() { return Color(0.6, 0.4, 0.2); }
    static Color clearColor() { return withWhite(0, 0); }

    double red() const { return red_; }
    double green() const { return green_; }
    double blue() const { return blue_; }
    double alpha() const { return alpha_; }
    // The image of a pattern colour; null for a plain colour.
    const std::shared_ptr<const Image>& pattern() const { return pattern_; }

    // The same colour with another alpha.
    Color withAlpha(double alpha) const;

    // "rgba(1, 0.5, 0, 1)", or "pattern(<image name>)".
    std::string description() const;

    // Equal components (within 1e-9) and the same pattern image object.
    bool operator==(const Color& other) const;

private:
    double red_, green_, blue_, alpha_;
    std::shared_ptr<const Image> pattern_;
};

}  // namespace platform::ui
