/*
 * Draws an SVG away from the main thread and brings the result back as the view's layer. loadSVG()
 * records the page and reads the frame on the calling thread, rasterizes on one shared serial
 * queue, then hops to the main queue to store the bitmap and report.
 */
#include "TRQMerchant/SupportingComponents/Helper/TRQSVGWebView.h"

#include <cmath>

#include "TRQMerchant/SupportingComponents/Helper/TRQSVGConstants.h"
#include "platform/image/SVGRasterizer.h"
#include "platform/ui/Color.h"

std::shared_ptr<TRQSVGWebView> TRQSVGWebView::create(platform::ui::Rect frame) {
    return std::make_shared<TRQSVGWebView>(frame);
}

TRQSVGWebView::TRQSVGWebView(platform::ui::Rect frame) : WebView(frame) {
    setOpaque(false);
    setBackgroundColor(platform::ui::Color::clearColor());
}

std::shared_ptr<platform::DispatchQueue> TRQSVGWebView::renderQueue() {
    // Allocated once and never freed, so the queue stays usable while other static objects are
    // destroyed at exit.
    static auto* queue = new std::shared_ptr<platform::DispatchQueue>(
        platform::DispatchQueue::serial("com.fendrel.trqmerchant.svgrendering"));
    return *queue;
}

void TRQSVGWebView::loadSVG(std::string pageText, platform::Bytes svg, std::function<void()> loaded) {
    loadHTMLString(std::move(pageText), std::nullopt);
    // Read here because the view is for the main thread only; a width of 99.6 becomes 100 pixels.
    const auto width = static_cast<int>(std::lround(frame().width()));
    const auto height = static_cast<int>(std::lround(frame().height()));
    // Everything shared moves on to the main queue, so the view and whatever
    // `loaded` holds are released there, never on the render queue.
    renderQueue()->async(
        [self = sharedAs<TRQSVGWebView>(), svg = std::move(svg), width, height, loaded = std::move(loaded)]() mutable {
            auto drawn = platform::SVGRasterizer::rasterize(svg, width, height);
            platform::DispatchQueue::main()->async(
                [self = std::move(self), bitmap = std::move(drawn.bitmap), loaded = std::move(loaded)]() mutable {
                    // The drawing is stored before `loaded` runs, so the callback can read
                    // contents().
                    self->contents_ = std::move(bitmap);
                    self->stopLoading();
                    loaded();
                });
        });
}

void TRQSVGWebView::teardown() {
    contents_.reset();
    loadHTMLString(kWebViewLoadEmptyHTML, std::nullopt);
    stopLoading();
    setNavigationDelegate({});
    removeFromSuperview();
}
