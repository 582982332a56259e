// A picture of a window: its view tree drawn with cairo into a PNG, for
// the example host and for tests that look at a screen as a person would.
// The toolkit itself draws nothing; this is the one place that does.
//
// What is drawn, back to front, each view in its window's coordinates
// (frames through the superview chain, less each superview's bounds
// origin, so scrolled content moves):
//  - an opaque white page, then the window's background colour;
//  - per view: the background colour (the view's, else its layer's; a
//    pattern colour tiles its image) inside the layer's corner radius, the
//    layer's plain and shape sublayers, the view's own content, the
//    subviews, then the layer's border on top; clipping to the bounds
//    where the view or its layer asks for it, a shape-layer mask as a
//    clip; hidden views and views below alpha 0.01 are left out with
//    their subviews, other alphas (view alpha times layer opacity) fade
//    the view and its subviews as one;
//  - content: the text of labels, text fields (placeholder when empty,
//    dots when secure), text views and buttons, with their fonts' sizes,
//    colours, alignment and the text measurer's line breaks; images of
//    image views and buttons (bitmaps, PNG files and bytes, SVG through
//    SVGRasterizer; other formats are left out) placed by content mode;
//  - the keyboard, while it shows, as a plain grey block at its frame with
//    the views of the keyboard's window (input and accessory views) on it.
//
// Text is drawn in one typeface whatever the font's name: DejaVu Sans
// (Debian's fonts-dejavu-core), read through FreeType from the files below
// rather than matched by fontconfig, bold for font names that say so; every
// font's point size is kept. Antialiasing, hinting and image filtering are
// set explicitly, so the same tree gives the same bytes on every run with
// the same font files.
//
// Thread-safety: main thread only, like the views it reads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "platform/foundation/Error.h"

namespace platform::ui {

class Window;

inline constexpr const char* kViewSnapshotErrorDomain = "com.fendrel.platform.snapshot";
inline constexpr const char* kViewSnapshotFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kViewSnapshotBoldFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

enum class ViewSnapshotErrorCode : std::int64_t {
    InvalidSize = 1,      // a side of the window below 1 or above kViewSnapshotMaximumDimension
    DrawingFailed = 2,    // cairo failed while drawing or encoding
    WriteFailed = 3,      // the file could not be written
    FontUnavailable = 4,  // a font file above is missing or unreadable
};

// The largest window side, in points (one pixel each), that is drawn.
inline constexpr int kViewSnapshotMaximumDimension = 4096;

// Draws `window` (one pixel per point, its frame's size rounded up) and
// writes the picture to `path` as a PNG, replacing the file atomically.
// On success returns nothing; on failure an error of
// kViewSnapshotErrorDomain, and no file is written.
// REQUIRES: the main thread.
std::optional<Error> renderWindowToPNG(const Window& window, const std::filesystem::path& path);

}  // namespace platform::ui
