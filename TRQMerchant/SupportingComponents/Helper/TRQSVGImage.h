// Renders SVG data (the wallet's logo) into an image of a requested size.
//
// A request reads the SVG's own width and height (TRQSVGInfo), fits that
// shape to the requested size, and draws the SVG off screen at the fitted
// size times the main screen's scale, in whole pixels, in a TRQSVGWebView.
// The view loads the template page "SVGTemplate.html" of the resource bundle
// (the SVG as base64, the pixel width twice, the pixel height), draws the
// picture with librsvg on its render queue and then reports "loaded" on the
// main queue, as the page would; the drawn layer becomes the image: fitted
// size in points at the screen's scale, its bitmap the drawn pixels.
//
// Each request calls its completion exactly once, on the main queue, with
// an image and no error or no image and an error of kTRQSVGErrorDomain:
//  - 30001 "trq_err_no_valid_svg": the SVG gives no usable size (none,
//    zero, negative or not finite) or the fitted size is negative or not
//    finite;
//  - 30002 "trq_err_image_not_generated": nothing could be drawn (the data
//    is no SVG librsvg can draw, the pixel size is below one pixel), or the
//    drawing did not end within renderTimeout();
//  - 30004 "trq_err_memory_warning": the app received a memory warning
//    while the request was rendering.
// 30003 is never given: the off-screen view always has its "loaded"
// function.
// The error's user info holds the locale provider's text for the key under
// "error" (kTRQSVGError). A request that has been answered ignores whatever
// happens to it later. The pixel size is capped at
// SVGRasterizer::kMaximumPixelDimension (4096) on each side, keeping the
// shape; a capped image is smaller than the fitted size. Nothing is cached
// between requests.
//
// A renderer can be used again and may have several requests running; a
// request whose renderer is gone still answers.
//
// Thread-safety: imageWithContentsOfURL() and imageWithData() may be called
// from any thread; everything else on the main thread only.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TRQMerchant/SupportingComponents/Helper/TRQSVGConstants.h"
#include "TRQMerchant/SupportingComponents/Helper/TRQSVGWebView.h"
#include "platform/foundation/Bytes.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/URL.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"

class TRQSVGImage : public std::enable_shared_from_this<TRQSVGImage> {
    struct ConstructorTag {
        explicit ConstructorTag() = default;
    };

public:
    using CompletionBlock =
        std::function<void(std::shared_ptr<const platform::ui::Image>, std::optional<platform::Error>)>;
    using WebViewCompletion = std::function<void(std::shared_ptr<TRQSVGWebView>, std::optional<platform::Error>)>;

    static constexpr std::chrono::milliseconds kDefaultRenderTimeout{10000};

    // A renderer registered for the application's memory warnings.
    static std::shared_ptr<TRQSVGImage> create();

    explicit TRQSVGImage(ConstructorTag);
    TRQSVGImage(const TRQSVGImage&) = delete;
    TRQSVGImage& operator=(const TRQSVGImage&) = delete;
    ~TRQSVGImage();

    // Reads the whole file of `url` on the calling thread (a URL that is not
    // a file URL, or a file that cannot be read, gives no data, hence 30001),
    // then renders it as imageWithData() does.
    void imageWithContentsOfURL(const platform::URL& url, platform::ui::Size size, CompletionBlock completion);
    // Returns at once; on the main queue the request starts with
    // `completion` (which may be empty: the render then reports nothing).
    void imageWithData(platform::Bytes data, platform::ui::Size size, CompletionBlock completion);
    // Renders `data` at `size` without a completion. Main thread.
    void initWithXMLData(platform::Bytes data, platform::ui::Size size);

    // The SVG's size fitted to the requested one: ratio = w / h (rounded to
    // single precision); when H > W the fitted size is (W, W / ratio),
    // otherwise (ratio x H, H). The other side is not bounded by the request.
    // A size not found (-1, -1) has the ratio 1.
    static platform::ui::Size calulateImageSizeBasedOnSizeToFit(platform::ui::Size svgSize,
                                                                platform::ui::Size imageViewSize);

    // Makes the off-screen view for `pixelSize`, loads the page (as
    // htmlStringWithSize() writes it, for `data`) and `data` into it, and calls `completionBlock`
    // with the view (and no error) on the main queue once it has loaded.
    void loadWebViewWithXMLData(const platform::Bytes& data, platform::ui::Size pixelSize,
                                WebViewCompletion completionBlock);

    // The template page with contentData() as base64 (no line breaks), then
    // the width, the width again and the height, each written as "%f" writes
    // a number; the empty text when the bundle has no template.
    std::string htmlStringWithSize(platform::ui::Size size) const;

    // Drops image() and answers every running request with 30004.
    void didReceiveMemoryWarning(const platform::Notification& notification);

    // The data of the latest request, until an image was delivered with no
    // other request running.
    const platform::Bytes& contentData() const { return contentData_; }
    // The fitted size of the latest request.
    platform::ui::Size originalSize() const { return originalSize_; }
    // The last image drawn, until it was delivered or a memory warning came.
    const std::shared_ptr<const platform::ui::Image>& image() const { return image_; }
    // The completion of the latest request while it runs; empty otherwise.
    CompletionBlock svgCompletionBlock() const;

    // How long a drawing may take before its request answers 30002.
    std::chrono::milliseconds renderTimeout() const { return renderTimeout_; }
    void setRenderTimeout(std::chrono::milliseconds timeout) { renderTimeout_ = timeout; }

private:
    struct Request;

    static std::string pageText(const platform::Bytes& data, platform::ui::Size size);
    void render(const std::shared_ptr<Request>& request, platform::Bytes data, platform::ui::Size size);
    // Both work without their renderer (`self` null) once it is gone.
    static void finish(const std::shared_ptr<TRQSVGImage>& self, const std::shared_ptr<Request>& request,
                       const std::shared_ptr<TRQSVGWebView>& webView, std::optional<platform::Error> error,
                       platform::ui::Size points, double scale);
    // Calls the request's completion unless it was answered before.
    static void answer(const std::shared_ptr<TRQSVGImage>& self, const std::shared_ptr<Request>& request,
                       std::shared_ptr<const platform::ui::Image> image, std::optional<platform::Error> error);

    platform::NotificationCenter::ObserverToken memoryWarningObserver_;
    platform::Bytes contentData_;
    platform::ui::Size originalSize_;
    std::shared_ptr<const platform::ui::Image> image_;
    std::vector<std::shared_ptr<Request>> running_;
    std::chrono::milliseconds renderTimeout_ = kDefaultRenderTimeout;
};
