/*
 * Draws the dimming with a hole by clipping the view's own layer, so no separate dark strips are
 * placed around the window. The constructor installs the mask and each layout pass recalculates
 * it, both through updateLayer(), which finds the mask again from the layer because the class
 * keeps no pointer to it.
 */
#include "TRQMerchant/RPD/UserInterface/ScanCard/TRQRPDCardScanOverlayView.h"

#include <cmath>

namespace ui = platform::ui;

namespace {

// The part of the width and of the height the window leaves dimmed.
constexpr double kHorizontalMarginRatio = 0.1083;
constexpr double kVerticalMarginRatio = 0.5781;

}  // namespace

TRQRPDCardScanOverlayView::TRQRPDCardScanOverlayView(ui::Rect frame) : View(frame) { commonInit(); }

void TRQRPDCardScanOverlayView::commonInit() {
    setAutoresizingMask(ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight);
    setBackgroundColor(ui::Color::blackColor().withAlpha(0.5));
    auto mask = ui::ShapeLayer::create();
    mask->setFillRule(ui::ShapeLayer::FillRule::EvenOdd);
    layer().setMask(mask);
    updateLayer();
}

void TRQRPDCardScanOverlayView::layoutSubviews() {
    View::layoutSubviews();
    updateLayer();
}

std::shared_ptr<ui::ShapeLayer> TRQRPDCardScanOverlayView::maskLayer() {
    return std::dynamic_pointer_cast<ui::ShapeLayer>(layer().mask());
}

void TRQRPDCardScanOverlayView::updateLayer() {
    const auto mask = maskLayer();
    // The cast gives null when the layer has no mask or one that is not a shape layer; the dimming
    // is then left as it is.
    if (!mask) {
        return;
    }
    const auto bounds = this->bounds();
    const double width = bounds.width();
    const double height = bounds.height();
    const double windowWidth = std::ceil(width - kHorizontalMarginRatio * width);
    const double windowHeight = std::ceil(height - kVerticalMarginRatio * height);
    // At 375 by 667 the window is 335 by 282, placed at x = 20 and y = 192 (192.5 rounded down).
    const ui::Rect window(std::floor((width - windowWidth) / 2), std::floor((height - windowHeight) / 2), windowWidth,
                          windowHeight);
    mask->setFrame(bounds);
    mask->setPath({bounds, window});
}
