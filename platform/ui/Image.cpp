/*
 * Builds immutable images from memory, from a file path or from a name looked up in a bundle. Both
 * file routes take the scale from the file name and the pixel size from the PNG header, then
 * divide to get points. Only the look-up by name uses the shared cache, which is guarded by its
 * own mutex.
 */
#include "platform/ui/Image.h"

#include <array>
#include <fstream>
#include <map>
#include <mutex>

namespace platform::ui {

namespace {

struct Cache {
    std::mutex mutex;
    // Keyed by bundle path and requested name, so equal names in two bundles stay apart.
    std::map<std::pair<std::string, std::string>, std::shared_ptr<const Image>> images;
};

Cache& cache() {
    static Cache* instance = new Cache();  // never destroyed: images may be looked up at exit
    return *instance;
}

// Width and height in pixels from a PNG's IHDR chunk.
std::optional<Size> pngPixelSize(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // These 24 bytes hold the 8-byte signature, the chunk's length and type, then the width at
    // offset 16 and the height at 20. A shorter file fails the read and gives no size.
    std::array<unsigned char, 24> header{};
    if (!in.read(reinterpret_cast<char*>(header.data()), header.size())) {
        return std::nullopt;
    }
    static constexpr std::array<unsigned char, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    for (std::size_t i = 0; i < signature.size(); ++i) {
        if (header[i] != signature[i]) {
            return std::nullopt;
        }
    }
    // PNG stores integers with the high byte first: 00 00 01 2C is 300. Each byte is widened
    // before the shift so that a high top byte can't overflow a signed int.
    auto be32 = [&](std::size_t at) {
        return (std::uint32_t{header[at]} << 24) | (std::uint32_t{header[at + 1]} << 16) |
               (std::uint32_t{header[at + 2]} << 8) | std::uint32_t{header[at + 3]};
    };
    return Size{static_cast<double>(be32(16)), static_cast<double>(be32(20))};
}

double scaleOf(const std::filesystem::path& path) {
    auto stem = path.stem().string();
    if (stem.size() > 3 && stem.compare(stem.size() - 3, 3, "@3x") == 0) {
        return 3;
    }
    if (stem.size() > 3 && stem.compare(stem.size() - 3, 3, "@2x") == 0) {
        return 2;
    }
    return 1;
}

}  // namespace

Image::Image(ConstructorTag, std::string name, Size size, double scale, std::optional<std::filesystem::path> path,
             Bytes data, std::shared_ptr<const Bitmap> bitmap)
    : name_(std::move(name)),
      size_(size),
      scale_(scale),
      path_(std::move(path)),
      data_(std::move(data)),
      bitmap_(std::move(bitmap)) {}

// A scale of zero or less becomes 1, so the stored scale is positive.
std::shared_ptr<const Image> Image::create(Size size, double scale, std::string name, Bytes data) {
    return std::make_shared<const Image>(ConstructorTag{}, std::move(name), size, scale > 0 ? scale : 1, std::nullopt,
                                         std::move(data));
}

std::shared_ptr<const Image> Image::create(std::shared_ptr<const Bitmap> bitmap, Size size, double scale,
                                           std::string name) {
    return std::make_shared<const Image>(ConstructorTag{}, std::move(name), size, scale > 0 ? scale : 1, std::nullopt,
                                         Bytes{}, std::move(bitmap));
}

std::shared_ptr<const Image> Image::fromFile(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return nullptr;
    }
    double scale = scaleOf(path);
    // Stays zero by zero when the file has no readable PNG header; the image is still made.
    Size size;
    if (auto pixels = pngPixelSize(path)) {
        // Pixels to points: 120 x 80 pixels at scale 2 give 60 x 40.
        size = {pixels->width / scale, pixels->height / scale};
    }
    auto stem = path.stem().string();
    // A scale above 1 proves that the stem ends in a three-character suffix with more before it,
    // so the cut can't underflow: "icon@2x" becomes "icon".
    if (scale > 1) {
        stem.resize(stem.size() - 3);
    }
    return std::make_shared<const Image>(ConstructorTag{}, stem, size, scale, path, Bytes{});
}

std::shared_ptr<const Image> Image::named(const std::string& name, const std::shared_ptr<Bundle>& bundle) {
    auto source = bundle ? bundle : Bundle::libraryBundle();
    if (!source || name.empty()) {
        return nullptr;
    }
    // The name goes into the key as given, so "icon" and "icon.png" are cached separately even
    // when they lead to the same file.
    auto key = std::make_pair(source->path().string(), name);
    {
        std::lock_guard lock(cache().mutex);
        auto found = cache().images.find(key);
        if (found != cache().images.end()) {
            return found->second;
        }
    }
    std::vector<std::pair<std::string, std::string>> candidates;
    std::filesystem::path asGiven(name);
    // "photo.jpg" is split into "photo" and "jpg", dropping the dot that extension() includes. The
    // later candidates are still added, so a dotted name such as "icon.v2" can also match
    // "icon.v2.png".
    if (asGiven.has_extension()) {
        candidates.emplace_back(asGiven.stem().string(), asGiven.extension().string().substr(1));
    }
    for (const char* suffix : {"", "@2x", "@3x"}) {
        candidates.emplace_back(name + suffix, "png");
    }
    for (const char* type : {"jpg", "jpeg", "pdf", "svg"}) {
        candidates.emplace_back(name, type);
    }
    std::shared_ptr<const Image> image;
    // Folders are the outer loop: every candidate is tried in the first folder before the second
    // is searched, so an svg in the first wins over a png in "Images".
    for (const char* folder : {"", "Images"}) {
        for (const auto& [file, type] : candidates) {
            auto path = source->pathForResource(file, type, folder);
            if (path && std::filesystem::is_regular_file(*path)) {
                double scale = scaleOf(*path);
                Size size;
                if (auto pixels = pngPixelSize(*path)) {
                    size = {pixels->width / scale, pixels->height / scale};
                }
                // Keeps the requested name, unlike fromFile(), which strips the scale suffix.
                image = std::make_shared<const Image>(ConstructorTag{}, name, size, scale, *path, Bytes{});
                break;
            }
        }
        // The break above leaves only the candidate loop; this one ends the folder loop.
        if (image) {
            break;
        }
    }
    // Misses are not cached, so a file added later can still be found.
    if (image) {
        std::lock_guard lock(cache().mutex);
        cache().images.emplace(key, image);
    }
    return image;
}

void Image::clearCache() {
    std::lock_guard lock(cache().mutex);
    // Images that callers still hold survive this; the next look-up of the same name builds a new
    // object.
    cache().images.clear();
}

}  // namespace platform::ui
