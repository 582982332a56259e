/*
 * Checks the overlay's mask, whose path holds the view's bounds and then a clear window, by
 * comparing that window for several sizes and again after a resize. A helper first confirms the
 * path and frame, then returns the window for the tests to compare.
 */
#include "TRQMerchant/RPD/UserInterface/ScanCard/TRQRPDCardScanOverlayView.h"

#include <gtest/gtest.h>

#include "tests/platform/ui/UITestFixture.h"

namespace {

namespace ui = platform::ui;

using OverlayTest = uitest::UITest;

// The clear window: the second rectangle of the mask's path.
ui::Rect windowOf(TRQRPDCardScanOverlayView& overlay) {
    const auto mask = overlay.maskLayer();
    EXPECT_TRUE(mask);
    // Stops before indexing when the path has another shape; the empty rectangle lets the caller
    // go on after the recorded failure.
    if (!mask || mask->path().size() != 2) {
        ADD_FAILURE() << "the mask is the bounds and the window";
        return {};
    }
    EXPECT_EQ(mask->path()[0], overlay.bounds());
    EXPECT_EQ(mask->frame(), overlay.bounds());
    return mask->path()[1];
}

TEST_F(OverlayTest, TheWindowIsCutOutOfTheDimmedBoundsWithTheWidthRoundedUpAndTheMarginsDown) {
    // Left margin, window and right margin fill the width: 20 + 335 + 20 = 375.
    const struct {
        ui::Size size;
        ui::Rect window;
    } cases[] = {
        {{375, 667}, {20, 192, 335, 282}},
        {{320, 568}, {17, 164, 286, 240}},
        {{414, 736}, {22, 212, 370, 311}},
        {{0, 0}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width << " x " << c.size.height);
        const auto overlay = TRQRPDCardScanOverlayView::create(ui::Rect({10, 30}, c.size));
        EXPECT_EQ(windowOf(*overlay), c.window) << "the frame's origin is not added";
    }
}

TEST_F(OverlayTest, TheOverlayDimsAllButTheWindowAndFollowsItsSize) {
    const auto overlay = TRQRPDCardScanOverlayView::create(ui::Rect(0, 0, 375, 667));
    ASSERT_TRUE(overlay->backgroundColor());
    EXPECT_EQ(*overlay->backgroundColor(), ui::Color::blackColor().withAlpha(0.5));
    EXPECT_EQ(overlay->autoresizingMask(), ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight);
    const auto mask = overlay->maskLayer();
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->fillRule(), ui::ShapeLayer::FillRule::EvenOdd);
    // Under the even-odd rule a point inside both rectangles is not filled, while (5, 5) lies in
    // the bounds alone and is.
    EXPECT_FALSE(mask->fillContains({187, 333})) << "the camera shows through the window";
    EXPECT_TRUE(mask->fillContains({5, 5})) << "the rest is dimmed";

    window->addSubview(overlay);
    overlay->setFrame(ui::Rect(0, 0, 414, 736));
    // Forces the layout pass now, so the mask matches the new size before it is read.
    overlay->layoutIfNeeded();
    EXPECT_EQ(windowOf(*overlay), ui::Rect(22, 212, 370, 311));
}

}  // namespace
