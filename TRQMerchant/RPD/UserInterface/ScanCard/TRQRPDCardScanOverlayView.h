// The dimmed layer over the card scanner's camera image, with a clear
// window where the shopper holds the card: a black view at half alpha whose
// layer mask is the whole bounds with the window rectangle cut out (an
// even-odd fill). The window is recomputed from the bounds at every layout.
//
// Thread-safety: main thread only.
#pragma once

#include <memory>

#include "platform/ui/ShapeLayer.h"
#include "platform/ui/View.h"

class TRQRPDCardScanOverlayView : public platform::ui::View {
public:
    static std::shared_ptr<TRQRPDCardScanOverlayView> create(platform::ui::Rect frame = {}) {
        return std::make_shared<TRQRPDCardScanOverlayView>(frame);
    }
    // Every constructor runs commonInit().
    explicit TRQRPDCardScanOverlayView(platform::ui::Rect frame = {});

    // The platform's layout, then updateLayer().
    void layoutSubviews() override;
    // The mask's frame becomes the bounds and its path the bounds and the
    // window: w = ceil(0.8917 W), h = ceil(0.4219 H), centred with the
    // margins rounded down (the bounds origin not added).
    void updateLayer();

    // The layer's mask.
    std::shared_ptr<platform::ui::ShapeLayer> maskLayer();

private:
    // Flexible width and height, black at alpha 0.5, the even-odd mask.
    void commonInit();
};
