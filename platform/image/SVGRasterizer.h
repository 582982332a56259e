// Draws an SVG document into a bitmap with librsvg and cairo, off screen.
//
// Only what the document itself holds is drawn. librsvg never runs scripts;
// the document is given no base file or URL, and without one librsvg
// refuses every reference that leaves the document (files, http and any
// other scheme; images, XInclude, external stylesheets), so nothing is read
// or fetched. data: URLs inside the document are still drawn. The XML
// parser keeps librsvg's safety limits (no RSVG_HANDLE_FLAG_UNLIMITED).
//
// Thread-safety: every call makes and drops its own librsvg handle and
// cairo surface, so any thread may call at once without outside locking.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/foundation/Bytes.h"
#include "platform/foundation/Error.h"
#include "platform/image/Bitmap.h"

namespace platform {

inline constexpr const char* kSVGRasterizerErrorDomain = "com.fendrel.platform.svg";

enum class SVGRasterizerErrorCode : std::int64_t {
    InvalidSize = 1,         // a side below 1 or above kMaximumPixelDimension
    UnreadableDocument = 2,  // librsvg could not read the data as SVG
    DrawingFailed = 3,       // librsvg or cairo failed while drawing
};

class SVGRasterizer {
public:
    // The largest width or height, in pixels, that is drawn: a bitmap of
    // 4096 x 4096 pixels takes 64 MiB.
    static constexpr int kMaximumPixelDimension = 4096;

    struct Result {
        std::shared_ptr<const Bitmap> bitmap;  // null on failure
        std::optional<Error> error;            // set on failure
    };

    SVGRasterizer() = delete;

    // Draws the whole document `data` into a transparent bitmap of `width`
    // x `height` pixels, scaled proportionally to fit (placed as the
    // document's preserveAspectRatio says; centred by default). On success
    // the result holds the bitmap; on failure an error of
    // kSVGRasterizerErrorDomain and no bitmap.
    // REQUIRES: nothing; any thread. Blocks while drawing.
    static Result rasterize(const Bytes& data, int width, int height);
};

}  // namespace platform
