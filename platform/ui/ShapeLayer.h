// A layer filled with a path made of rectangles: enough for masks that cut
// windows out of an overlay (an even-odd fill leaves the inner rectangle
// out).
//
// Thread-safety: main thread only.
#pragma once

#include <vector>

#include "platform/ui/Layer.h"

namespace platform::ui {

class ShapeLayer : public Layer {
public:
    enum class FillRule { NonZero, EvenOdd };

    static std::shared_ptr<ShapeLayer> create() { return std::make_shared<ShapeLayer>(); }

    // The path's rectangles, in the order they were appended.
    const std::vector<Rect>& path() const { return path_; }
    void setPath(std::vector<Rect> rectangles) { path_ = std::move(rectangles); }
    FillRule fillRule() const { return fillRule_; }
    void setFillRule(FillRule rule) { fillRule_ = rule; }
    // Black unless set.
    const Color& fillColor() const { return fillColor_; }
    void setFillColor(Color color) { fillColor_ = std::move(color); }

    // Whether the fill covers `point`: inside an odd number of rectangles
    // for the even-odd rule, inside any for the non-zero rule.
    bool fillContains(Point point) const;

private:
    std::vector<Rect> path_;
    FillRule fillRule_ = FillRule::NonZero;
    Color fillColor_ = Color::blackColor();
};

}  // namespace platform::ui
