/*
 * Turns SVG bytes into a bitmap in one pass: the size is checked, librsvg parses the bytes from a
 * memory stream, cairo supplies a pixel surface, librsvg draws onto it, and the pixels are
 * converted to the form Bitmap is built from. A stage that fails returns at once through failure()
 * with its own error code, so a bitmap comes back only when all of them succeeded. The C objects
 * sit in unique_ptrs with the small deleters below, which release them on every return path.
 */
#include "platform/image/SVGRasterizer.h"

#include <string>

#include <cairo.h>
#include <gio/gio.h>
#include <librsvg/rsvg.h>

namespace platform {

namespace {

SVGRasterizer::Result failure(SVGRasterizerErrorCode code, std::string description) {
    return {nullptr,
            Error::withDescription(kSVGRasterizerErrorDomain, static_cast<std::int64_t>(code), std::move(description))};
}

// A null `error`, or one without a message, gives `what` alone; otherwise the two are joined with
// a colon.
std::string describe(const char* what, GError* error) {
    std::string text = what;
    if (error && error->message) {
        text += ": ";
        text += error->message;
    }
    return text;
}

// unique_ptr calls its deleter only for a non-null pointer, so none of these four needs a null
// check.
struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
struct SurfaceDestroy {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDestroy {
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};

// Cairo's ARGB32 pixels (native-endian words, premultiplied alpha) as
// straight-alpha RGBA bytes.
Bytes straightRGBA(cairo_surface_t* surface, int width, int height) {
    // Cairo may still hold pending drawing, so the flush must come before the pixels are read
    // directly.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    Bytes rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    std::size_t out = 0;
    for (int y = 0; y < height; ++y) {
        // Rows are stepped by cairo's stride in bytes, since cairo decides how rows are aligned.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel = row[x];
            const std::uint32_t alpha = pixel >> 24;
            // Rounds to nearest by adding half the divisor: channel 64 at alpha 128 gives (16320 +
            // 64) / 128 = 128. A premultiplied channel is at most alpha, so the result stays
            // within 255; alpha 0 is handled apart to avoid dividing by zero.
            auto unpremultiply = [alpha](std::uint32_t channel) {
                return static_cast<std::uint8_t>(alpha == 0 ? 0 : (channel * 255 + alpha / 2) / alpha);
            };
            rgba[out++] = unpremultiply((pixel >> 16) & 0xff);
            rgba[out++] = unpremultiply((pixel >> 8) & 0xff);
            rgba[out++] = unpremultiply(pixel & 0xff);
            rgba[out++] = static_cast<std::uint8_t>(alpha);
        }
    }
    return rgba;
}

}  // namespace

SVGRasterizer::Result SVGRasterizer::rasterize(const Bytes& data, int width, int height) {
    if (width < 1 || height < 1 || width > kMaximumPixelDimension || height > kMaximumPixelDimension) {
        return failure(SVGRasterizerErrorCode::InvalidSize, "The bitmap size " + std::to_string(width) + " x " +
                                                                std::to_string(height) + " is outside 1 to " +
                                                                std::to_string(kMaximumPixelDimension) + " pixels.");
    }

    // No base file and no flags: references outside the document are
    // refused and the parser's limits stay on (see the header).
    std::unique_ptr<GInputStream, GObjectUnref> stream(
        g_memory_input_stream_new_from_data(data.data(), static_cast<gssize>(data.size()), nullptr));
    GError* rawError = nullptr;
    std::unique_ptr<RsvgHandle, GObjectUnref> handle(
        rsvg_handle_new_from_stream_sync(stream.get(), nullptr, RSVG_HANDLE_FLAGS_NONE, nullptr, &rawError));
    std::unique_ptr<GError, GErrorFree> error(rawError);
    if (!handle) {
        return failure(SVGRasterizerErrorCode::UnreadableDocument, describe("The SVG could not be read", error.get()));
    }

    std::unique_ptr<cairo_surface_t, SurfaceDestroy> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    // Cairo returns a surface in an error state rather than null, so the status is tested and not
    // the pointer.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        return failure(SVGRasterizerErrorCode::DrawingFailed, "No bitmap of that size could be made.");
    }
    {
        // The inner block destroys the context before the pixels are read.
        std::unique_ptr<cairo_t, ContextDestroy> context(cairo_create(surface.get()));
        const RsvgRectangle viewport{0, 0, static_cast<double>(width), static_cast<double>(height)};
        // GLib expects the error slot to be null on entry.
        rawError = nullptr;
        const bool drawn = rsvg_handle_render_document(handle.get(), context.get(), &viewport, &rawError);
        error.reset(rawError);
        // Cairo records its errors in the context, so its status is checked too; `error` may then
        // be null, which describe() accepts.
        if (!drawn || cairo_status(context.get()) != CAIRO_STATUS_SUCCESS) {
            return failure(SVGRasterizerErrorCode::DrawingFailed, describe("The SVG could not be drawn", error.get()));
        }
    }
    return {std::make_shared<const Bitmap>(width, height, straightRGBA(surface.get(), width, height)), std::nullopt};
}

}  // namespace platform
