// An image as the screen toolkit sees one: a name, a size in points, a
// scale and, when it came from a file, the file (and, when made in memory,
// its encoded bytes, or the bitmap an off-screen drawing made). Nothing is
// decoded beyond what the size needs.
//
// Images are immutable and shared (std::shared_ptr<const Image>); the
// by-name cache locks, so any thread may call every function here.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Bytes.h"
#include "platform/image/Bitmap.h"
#include "platform/ui/Geometry.h"

namespace platform::ui {

class Image {
    struct ConstructorTag {
        explicit ConstructorTag() = default;
    };

public:
    // The image called `name` in `bundle` (the library's bundle when null),
    // as the platform's by-name look-up finds it: the file `name` itself
    // when it has an extension, else "name.png", "name@2x.png",
    // "name@3x.png", "name.jpg", "name.jpeg", "name.pdf", "name.svg", each
    // first in the bundle folder and then in its "Images" folder. A PNG's
    // size is read from its header (divided by the @2x/@3x scale); other
    // formats report a zero size. The same object is answered for the same
    // bundle and name. Null when there is no such file, no bundle, or an
    // empty name.
    static std::shared_ptr<const Image> named(const std::string& name, const std::shared_ptr<Bundle>& bundle = nullptr);

    // The image in the file at `path` (PNG sizes as above); null when the
    // file does not exist.
    static std::shared_ptr<const Image> fromFile(const std::filesystem::path& path);

    // An image made in memory (a rendering, a test image).
    static std::shared_ptr<const Image> create(Size size, double scale = 1, std::string name = {}, Bytes data = {});
    // An image showing `bitmap` at `size` points and `scale` (a rendering
    // whose bitmap holds size x scale pixels).
    static std::shared_ptr<const Image> create(std::shared_ptr<const Bitmap> bitmap, Size size, double scale,
                                               std::string name = {});

    // Empties the by-name cache.
    static void clearCache();

    Image(ConstructorTag, std::string name, Size size, double scale, std::optional<std::filesystem::path> path,
          Bytes data, std::shared_ptr<const Bitmap> bitmap = nullptr);
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    const std::string& name() const { return name_; }
    Size size() const { return size_; }
    double scale() const { return scale_; }
    const std::optional<std::filesystem::path>& path() const { return path_; }
    const Bytes& data() const { return data_; }
    // The pixels of a drawn image; null for images from files or bytes.
    const std::shared_ptr<const Bitmap>& bitmap() const { return bitmap_; }

private:
    std::string name_;
    Size size_;
    double scale_;
    std::optional<std::filesystem::path> path_;
    Bytes data_;
    std::shared_ptr<const Bitmap> bitmap_;
};

}  // namespace platform::ui
