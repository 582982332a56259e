/*
 * Renders SVG data to images through a web view and calls a request's completion at most once.
 * imageWithData() queues render() on the main queue; render() works out the size, arms a timeout
 * and loads the page, and finish() turns the page's bitmap into the image. Page, timeout and
 * memory warning all end in answer(), where the first to arrive wins. running_ lists the open
 * requests, while contentData_ and originalSize_ belong to the latest one.
 */
#include "TRQMerchant/SupportingComponents/Helper/TRQSVGImage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"
#include "TRQMerchant/SupportingComponents/Helper/TRQSVGInfo.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQConstants.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Text.h"
#include "platform/image/SVGRasterizer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"

using platform::ui::Size;

// One render request. Main thread only.
struct TRQSVGImage::Request {
    // Empty for a request from initWithXMLData(), and emptied by answer().
    CompletionBlock completion;
    bool answered = false;
};

namespace {

platform::Error svgError(TRQSVGErrorCode code, const char* key) {
    return platform::Error(kTRQSVGErrorDomain, static_cast<std::int64_t>(code),
                           {{kTRQSVGError, TRQUtils::localeProviderText(key)}});
}

platform::Error noValidSVG() { return svgError(TRQSVGErrorCode::kTRQSVGErrorCodeNoValidSVG, kTRQSVGNoValidSVGKey); }
platform::Error imageNotGenerated() {
    return svgError(TRQSVGErrorCode::kTRQSVGErrorCodeImageNotGenerated, kTRQSVGImageNotGeneratedKey);
}

std::string formatNumber(double value) {
    char text[64];
    // Six decimals, so 120 becomes "120.000000". A text longer than 63 characters is cut, not
    // written past the buffer.
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

bool isUsableSize(Size size) {
    // Zero passes here; render() refuses it later, when the pixel size comes out below 1.
    return std::isfinite(size.width) && std::isfinite(size.height) && size.width >= 0 && size.height >= 0;
}

}  // namespace

std::shared_ptr<TRQSVGImage> TRQSVGImage::create() {
    auto renderer = std::make_shared<TRQSVGImage>(ConstructorTag{});
    // Delivered on the main queue whichever thread posts it.
    renderer->memoryWarningObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        platform::ui::kApplicationDidReceiveMemoryWarningNotification, nullptr, platform::DispatchQueue::main(),
        [weak = std::weak_ptr<TRQSVGImage>(renderer)](const platform::Notification& notification) {
            // A strong reference held by the notification centre would keep the renderer alive,
            // and the destructor that removes the observer would never run.
            if (auto self = weak.lock()) {
                self->didReceiveMemoryWarning(notification);
            }
        });
    return renderer;
}

TRQSVGImage::TRQSVGImage(ConstructorTag) {}

TRQSVGImage::~TRQSVGImage() { platform::NotificationCenter::defaultCenter().removeObserver(memoryWarningObserver_); }

void TRQSVGImage::imageWithContentsOfURL(const platform::URL& url, Size size, CompletionBlock completion) {
    platform::Bytes data;
    // The file is read on the calling thread. Any other URL, or an unreadable file, goes on as
    // empty data, so the request still takes the ordinary path to its completion.
    if (url.isFileURL()) {
        data = platform::readFile(url.path()).value_or(platform::Bytes{});
    }
    imageWithData(std::move(data), size, std::move(completion));
}

void TRQSVGImage::imageWithData(platform::Bytes data, Size size, CompletionBlock completion) {
    auto request = std::make_shared<Request>(Request{std::move(completion)});
    // The block keeps the renderer alive until render() has run. Queuing even from the main thread
    // means the completion never runs inside this call.
    platform::DispatchQueue::main()->async([self = shared_from_this(), request = std::move(request),
                                            data = std::move(data),
                                            size]() mutable { self->render(request, std::move(data), size); });
}

// Calls render() directly, not through the queue, so it belongs on the main thread.
void TRQSVGImage::initWithXMLData(platform::Bytes data, Size size) {
    render(std::make_shared<Request>(), std::move(data), size);
}

Size TRQSVGImage::calulateImageSizeBasedOnSizeToFit(Size svgSize, Size imageViewSize) {
    // A box taller than wide fixes the width, any other box the height. A 200 x 100 picture has
    // ratio 2: a 100 x 300 box gives 100 x 50, a 300 x 100 box gives 200 x 100. A picture height
    // of 0 makes the ratio infinite or NaN, which render() rejects.
    const double ratio = static_cast<float>(svgSize.width / svgSize.height);
    if (imageViewSize.height > imageViewSize.width) {
        return {imageViewSize.width, imageViewSize.width / ratio};
    }
    return {ratio * imageViewSize.height, imageViewSize.height};
}

void TRQSVGImage::render(const std::shared_ptr<Request>& request, platform::Bytes data, Size size) {
    // Listed before the checks, so that answer() can take the request off again whichever way it
    // ends.
    running_.push_back(request);
    contentData_ = std::move(data);
    const Size svgSize = TRQSVGInfo(contentData_).imageSize();
    originalSize_ = calulateImageSizeBasedOnSizeToFit(svgSize, size);
    const std::weak_ptr<TRQSVGImage> weakSelf = weak_from_this();
    if (svgSize.width <= 0 || svgSize.height <= 0 || !isUsableSize(originalSize_)) {
        // The locked reference lasts through the call: the completion may drop the last other
        // owner of the renderer.
        answer(weakSelf.lock(), request, nullptr, noValidSVG());
        return;
    }

    const double scale = platform::ui::Screen::main().scale();
    const double cap = platform::SVGRasterizer::kMaximumPixelDimension;
    Size pixels{originalSize_.width * scale, originalSize_.height * scale};
    // One factor for both sides keeps the proportions. 100 x 50 points at scale 2 need 200 x 100
    // pixels; were the cap 100, the factor would be 0.5, the bitmap 100 x 50 pixels and the image
    // 50 x 25 points.
    const double shrink = std::min({1.0, cap / pixels.width, cap / pixels.height});
    pixels = {std::round(pixels.width * shrink), std::round(pixels.height * shrink)};
    // Catches a side that rounds to 0, such as 0.4. The negated form also refuses NaN, which
    // arises when a huge size overflows to infinity and is multiplied by a factor of 0.
    if (!(pixels.width >= 1 && pixels.height >= 1)) {
        answer(weakSelf.lock(), request, nullptr, imageNotGenerated());
        return;
    }
    // A capped image is as large as its bitmap shows it.
    const Size points = shrink < 1 ? Size{pixels.width / scale, pixels.height / scale} : originalSize_;

    // Armed before loading, so a page that never reports back can still end in an error. The weak
    // reference lets an answered request go before the timer fires.
    platform::DispatchQueue::main()->after(renderTimeout_, [weakSelf, weakRequest = std::weak_ptr<Request>(request)] {
        if (auto pending = weakRequest.lock()) {
            answer(weakSelf.lock(), pending, nullptr, imageNotGenerated());
        }
    });
    // The callback owns the request, so it can be answered after the renderer is gone. Points and
    // scale are copied because originalSize_ may describe a later request by then.
    loadWebViewWithXMLData(contentData_, pixels,
                           [weakSelf, request, points, scale](const std::shared_ptr<TRQSVGWebView>& webView,
                                                              std::optional<platform::Error> error) {
                               finish(weakSelf.lock(), request, webView, std::move(error), points, scale);
                           });
}

void TRQSVGImage::loadWebViewWithXMLData(const platform::Bytes& data, Size pixelSize,
                                         WebViewCompletion completionBlock) {
    // The view is sized in pixels, not points. The block below captures it to keep it alive until
    // the page has loaded.
    auto webView = TRQSVGWebView::create({0, 0, pixelSize.width, pixelSize.height});
    webView->loadSVG(pageText(data, pixelSize), data, [webView, completionBlock = std::move(completionBlock)] {
        completionBlock(webView, std::nullopt);
    });
}

void TRQSVGImage::finish(const std::shared_ptr<TRQSVGImage>& self, const std::shared_ptr<Request>& request,
                         const std::shared_ptr<TRQSVGWebView>& webView, std::optional<platform::Error> error,
                         Size points, double scale) {
    std::shared_ptr<const platform::Bitmap> bitmap;
    // The bitmap is taken before the teardown. Both come before the answered check, so a page that
    // finishes after a timeout or memory warning is torn down too.
    if (webView) {
        bitmap = webView->contents();
        webView->teardown();
    }
    if (request->answered) {
        return;
    }
    if (error) {
        answer(self, request, nullptr, std::move(error));
        return;
    }
    if (!bitmap) {
        answer(self, request, nullptr, imageNotGenerated());
        return;
    }
    auto image = platform::ui::Image::create(std::move(bitmap), points, scale);
    if (self) {
        self->image_ = image;
    }
    answer(self, request, std::move(image), std::nullopt);
    if (self) {
        // A delivered image is not kept, and neither is its data unless
        // another request still renders.
        self->image_.reset();
        if (self->running_.empty()) {
            self->contentData_.clear();
        }
    }
}

void TRQSVGImage::answer(const std::shared_ptr<TRQSVGImage>& self, const std::shared_ptr<Request>& request,
                         std::shared_ptr<const platform::ui::Image> image, std::optional<platform::Error> error) {
    if (request->answered) {
        return;
    }
    // Marked and unlisted before the completion runs, so whatever the completion triggers finds
    // this request closed.
    request->answered = true;
    if (self) {
        std::erase(self->running_, request);
    }
    // Moving the block out releases its captures when this call ends, even if a page callback
    // still holds the request.
    auto completion = std::move(request->completion);
    request->completion = nullptr;
    if (completion) {
        completion(std::move(image), std::move(error));
    }
}

// Uses the latest request's data, which finish() clears once an image is delivered and no request
// is open.
std::string TRQSVGImage::htmlStringWithSize(Size size) const { return pageText(contentData_, size); }

std::string TRQSVGImage::pageText(const platform::Bytes& data, Size size) {
    const auto resources = TRQRPDUtils::trqResourceBundle();
    const auto path = resources ? resources->pathForResource(kSVGHTMLFileName, kSVGHTHMLFileType) : std::nullopt;
    const auto page = path ? platform::readFile(*path) : std::nullopt;
    if (!page) {
        return {};
    }
    // The values fill the template's placeholders in this order: the data, the width twice, then
    // the height.
    return platform::text::formatPlaceholders(
        platform::toString(*page),
        {platform::base64Encode(data), formatNumber(size.width), formatNumber(size.width), formatNumber(size.height)});
}

void TRQSVGImage::didReceiveMemoryWarning(const platform::Notification& /*notification*/) {
    image_.reset();
    // A copy, because answer() erases from running_ and would invalidate a loop over it.
    const auto running = running_;
    for (const auto& request : running) {
        answer(shared_from_this(), request, nullptr,
               svgError(TRQSVGErrorCode::kTRQSVGErrorCodeMemoryWarning, kTRQSVGMemoryWarningKey));
    }
}

TRQSVGImage::CompletionBlock TRQSVGImage::svgCompletionBlock() const {
    // The newest open request's block, or an empty one when none is open.
    return running_.empty() ? CompletionBlock{} : running_.back()->completion;
}
