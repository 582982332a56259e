/*
 * Checks a bitmap's size against its bytes once, at construction, so pixelAt needs to check the
 * coordinates alone.
 */
#include "platform/image/Bitmap.h"

#include "platform/foundation/InternalException.h"

namespace platform {

Bitmap::Bitmap(int width, int height, Bytes rgba) : width_(width), height_(height), rgba_(std::move(rgba)) {
    // Tests rgba_, since `rgba` has been moved from. The sides are widened to size_t before
    // multiplying, as the product could overflow int.
    if (width < 1 || height < 1 ||
        rgba_.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        throw InternalException("Bitmap", "The pixel bytes do not match the bitmap's size.");
    }
}

Bitmap::Pixel Bitmap::pixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        throw InternalException("Bitmap", "The pixel lies outside the bitmap.");
    }
    // In a bitmap 4 wide, pixel (1, 2) starts at (2 * 4 + 1) * 4 = 36.
    const auto at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4;
    return Pixel{rgba_[at], rgba_[at + 1], rgba_[at + 2], rgba_[at + 3]};
}

}  // namespace platform
