// The off-screen view an SVG render draws in: a web view that shows the
// template page and calls the page's "loaded" function once the picture is
// there, after which the renderer takes the drawn layer as its image.
//
// The headless toolkit's web view runs no page, so this view draws the
// picture itself with librsvg (platform::SVGRasterizer): loadSVG() records
// the page text as any web view load does (loadedHTML()), draws the SVG at
// the view's frame size in pixels on renderQueue(), and then, on the main
// queue, keeps the drawing as its layer (contents()) and calls the "loaded"
// function, also when nothing could be drawn. As with a picture an HTML page
// shows from data, nothing in the SVG runs or loads: no script, no file, no
// network.
//
// Thread-safety: main thread only, except renderQueue().
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Bytes.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/image/Bitmap.h"
#include "platform/ui/WebView.h"

class TRQSVGWebView : public platform::ui::WebView {
public:
    // Not opaque, with a clear background, placed in no window.
    static std::shared_ptr<TRQSVGWebView> create(platform::ui::Rect frame);

    explicit TRQSVGWebView(platform::ui::Rect frame);

    // The serial queue every view draws on: one picture at a time, so at most
    // one full-size bitmap is being made at once.
    static std::shared_ptr<platform::DispatchQueue> renderQueue();

    // Loads `pageText` with no base URL and draws `svg` at the frame's size
    // (whole pixels). `loaded` runs once on the main queue after the drawing
    // ended, with contents() set; it keeps what it holds (and this view, which
    // the drawing holds meanwhile) alive until it has run.
    void loadSVG(std::string pageText, platform::Bytes svg, std::function<void()> loaded);

    // The drawn layer; null before the drawing ended, when nothing could be
    // drawn, and after teardown().
    const std::shared_ptr<const platform::Bitmap>& contents() const { return contents_; }

    // Empties the page and its drawing ("document.body.innerHTML='';" and
    // the empty page text), stops loading, drops the navigation delegate and
    // leaves any superview.
    void teardown();

private:
    std::shared_ptr<const platform::Bitmap> contents_;
};
