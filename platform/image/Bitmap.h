// A raster picture in memory: a width and a height in pixels and the
// pixels' RGBA bytes, four per pixel, row after row from the top, with
// straight (not premultiplied) alpha. This is what an off-screen drawing
// (SVGRasterizer) hands to an image.
//
// Bitmaps are immutable once made and shared as std::shared_ptr<const
// Bitmap>; any thread may read one.
#pragma once

#include <cstdint>

#include "platform/foundation/Bytes.h"

namespace platform {

class Bitmap {
public:
    struct Pixel {
        std::uint8_t red = 0;
        std::uint8_t green = 0;
        std::uint8_t blue = 0;
        std::uint8_t alpha = 0;

        bool operator==(const Pixel&) const = default;
    };

    // REQUIRES: width and height are at least 1 and `rgba` holds exactly
    // width * height * 4 bytes; otherwise throws InternalException.
    Bitmap(int width, int height, Bytes rgba);

    int width() const { return width_; }
    int height() const { return height_; }
    const Bytes& rgba() const { return rgba_; }

    // The pixel in column `x` and row `y` (0, 0 is the top left).
    // REQUIRES: 0 <= x < width and 0 <= y < height; otherwise throws
    // InternalException.
    Pixel pixelAt(int x, int y) const;

private:
    int width_;
    int height_;
    Bytes rgba_;
};

}  // namespace platform
