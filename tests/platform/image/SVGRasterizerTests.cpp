/*
 * Checks a rasterizer that takes the bytes of an SVG document and a size in pixels and gives back
 * either a bitmap or an error. The helpers `draw` and `errorCode` wrap that one call for the two
 * outcomes, and the tests then compare single pixels or error codes. The last test refers from its
 * documents to real files and to a loopback listener, and reads from the pixels and the listener
 * whether anything outside the document was loaded.
 */
#include "platform/image/SVGRasterizer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include <cairo.h>
#include <gtest/gtest.h>

#include "platform/foundation/Base64.h"
#include "platform/foundation/FileUtils.h"
#include "tests/support/TempDirectory.h"

namespace {

using platform::Bitmap;
using platform::SVGRasterizer;
using platform::SVGRasterizerErrorCode;

constexpr Bitmap::Pixel kRed{255, 0, 0, 255};
constexpr Bitmap::Pixel kBlue{0, 0, 255, 255};
// Comparing with this needs the colour channels to be zero too, not just the alpha.
constexpr Bitmap::Pixel kClear{0, 0, 0, 0};

// An error is recorded as a failure but does not stop the test, and the bitmap may then be null.
// Callers therefore assert on it before they read pixels.
std::shared_ptr<const Bitmap> draw(const std::string& svg, int width, int height) {
    auto result = SVGRasterizer::rasterize(platform::toBytes(svg), width, height);
    EXPECT_FALSE(result.error) << (result.error ? result.error->localizedDescription() : "");
    return result.bitmap;
}

// Gives 0 when there was no error, after checking that a refused document brings no bitmap along
// and that the error carries the rasterizer's domain.
std::int64_t errorCode(const std::string& svg, int width, int height) {
    auto result = SVGRasterizer::rasterize(platform::toBytes(svg), width, height);
    EXPECT_FALSE(result.bitmap);
    if (!result.error) {
        return 0;
    }
    EXPECT_EQ(result.error->domain(), platform::kSVGRasterizerErrorDomain);
    return result.error->code();
}

// A 4 x 4 red PNG.
platform::Bytes redPNG() {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
    cairo_t* context = cairo_create(surface);
    cairo_set_source_rgb(context, 1, 0, 0);
    cairo_paint(context);
    // The context holds its own reference to the surface. Dropping the context leaves the surface
    // alive for the encoding below, until its own destroy call.
    cairo_destroy(context);
    platform::Bytes png;
    // Cairo delivers the encoded PNG in pieces, so the callback appends. It must be a plain
    // function pointer, which a lambda without captures converts to, and the byte buffer travels
    // through `closure`.
    cairo_surface_write_to_png_stream(
        surface,
        [](void* closure, const unsigned char* data, unsigned int length) {
            auto* out = static_cast<platform::Bytes*>(closure);
            out->insert(out->end(), data, data + length);
            return CAIRO_STATUS_SUCCESS;
        },
        &png);
    cairo_surface_destroy(surface);
    return png;
}

TEST(SVGRasterizerTest, DrawsTheFillsScaledToTheBitmap) {
    // Left half red, right half blue, bottom quarter of the right half
    // green at half opacity over nothing.
    const auto bitmap = draw(R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="50">
        <rect x="0" y="0" width="50" height="50" fill="#ff0000"/>
        <rect x="50" y="0" width="50" height="25" fill="#0000ff"/>
        <rect x="50" y="25" width="50" height="25" fill="#00ff00" fill-opacity="0.5"/></svg>)",
                             200, 100);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->width(), 200);
    EXPECT_EQ(bitmap->height(), 100);
    EXPECT_EQ(bitmap->rgba().size(), 200u * 100u * 4u);
    // The 100 x 50 document is drawn at twice its size, so a pixel maps to half its coordinates:
    // (10, 90) is (5, 45) in the red half, (190, 10) is (95, 5) in the blue part, and (150, 90) is
    // (75, 45) in the green one.
    EXPECT_EQ(bitmap->pixelAt(10, 90), kRed);
    EXPECT_EQ(bitmap->pixelAt(190, 10), kBlue);
    // Straight alpha: the colour stays full green at half coverage.
    const auto green = bitmap->pixelAt(150, 90);
    EXPECT_EQ(green.red, 0);
    EXPECT_EQ(green.green, 255);
    EXPECT_EQ(green.blue, 0);
    // Half of 255 is 127.5, so the tolerance of one allows for rounding either way.
    EXPECT_NEAR(green.alpha, 128, 1);
}

TEST(SVGRasterizerTest, FitsTheDocumentIntoTheBitmapKeepingItsShape) {
    // A square document in a wide bitmap is centred: the sides stay clear.
    const auto bitmap = draw(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10">
        <rect width="10" height="10" fill="red"/></svg>)",
                             300, 100);
    ASSERT_TRUE(bitmap);
    // The scale is the smaller of 300 / 10 and 100 / 10, so 10. The square covers 100 x 100 pixels
    // from x = 100 to x = 200, which contains 150 and leaves out 10 and 290.
    EXPECT_EQ(bitmap->pixelAt(150, 50), kRed);
    EXPECT_EQ(bitmap->pixelAt(10, 50), kClear);
    EXPECT_EQ(bitmap->pixelAt(290, 50), kClear);
}

TEST(SVGRasterizerTest, RefusesSizesOutsideTheCapAndUnreadableDocuments) {
    // A valid document without content, so in the cases that use it only the size can cause a
    // refusal.
    const std::string square = R"(<svg xmlns="http://www.w3.org/2000/svg" width="1" height="1"/>)";
    struct Case {
        std::string svg;
        int width;
        int height;
        SVGRasterizerErrorCode code;
    };
    for (const auto& c : {
             // Zero and a negative size miss the lower bound. One pixel over the maximum is tried
             // on each axis separately, so both checks are needed to pass.
             Case{square, 0, 10, SVGRasterizerErrorCode::InvalidSize},
             Case{square, 10, -1, SVGRasterizerErrorCode::InvalidSize},
             Case{square, SVGRasterizer::kMaximumPixelDimension + 1, 10, SVGRasterizerErrorCode::InvalidSize},
             Case{square, 10, SVGRasterizer::kMaximumPixelDimension + 1, SVGRasterizerErrorCode::InvalidSize},
             Case{"", 10, 10, SVGRasterizerErrorCode::UnreadableDocument},
             Case{"plain text", 10, 10, SVGRasterizerErrorCode::UnreadableDocument},
             Case{R"(<svg xmlns="http://www.w3.org/2000/svg" width="1" height="1"><rect)", 10, 10,
                  SVGRasterizerErrorCode::UnreadableDocument},
         }) {
        EXPECT_EQ(errorCode(c.svg, c.width, c.height), static_cast<std::int64_t>(c.code))
            << c.svg << " at " << c.width << " x " << c.height;
    }
    // Exactly the maximum is still accepted. The height of 1 keeps this widest bitmap small in
    // memory.
    const auto largest = draw(square, SVGRasterizer::kMaximumPixelDimension, 1);
    ASSERT_TRUE(largest);
    EXPECT_EQ(largest->width(), SVGRasterizer::kMaximumPixelDimension);
}

// A loopback listener that notices whether anything connected to it.
class Listener {
public:
    // The port is left at zero, so the system picks a free one, and getsockname reads back which.
    // The checks are EXPECTs because googletest's fatal assertions return from the function and
    // cannot be used in a constructor.
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), length), 0);
        EXPECT_EQ(::listen(fd_, 4), 0);
        EXPECT_EQ(::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length), 0);
        port_ = ntohs(address.sin_port);
    }
    ~Listener() { ::close(fd_); }
    int port() const { return port_; }
    // A connection waiting in the backlog makes the listening socket readable, so it is noticed
    // without ever being accepted. Waits up to 100 ms for one that is still arriving.
    bool wasContacted() const {
        pollfd poller{fd_, POLLIN, 0};
        return ::poll(&poller, 1, 100) > 0;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

TEST(SVGRasterizerTest, DrawsEmbeddedImagesButLoadsNothingOutsideTheDocument) {
    testsupport::TempDirectory folder;
    // The files really exist with content that would paint red, so a clear or black pixel in the
    // file cases cannot be put down to a missing target.
    ASSERT_TRUE(platform::writeFileAtomically(folder.path() / "red.png", redPNG()));
    ASSERT_TRUE(platform::writeFileAtomically(
        folder.path() / "part.xml", R"(<rect xmlns="http://www.w3.org/2000/svg" width="10" height="10" fill="red"/>)"));
    ASSERT_TRUE(platform::writeFileAtomically(folder.path() / "red.css", "rect { fill: red; }"));
    const std::string files = "file://" + folder.path().string() + "/";
    Listener server;
    const std::string http = "http://127.0.0.1:" + std::to_string(server.port()) + "/red.png";

    // Each document shows red only when it loaded what it refers to; the
    // default fill is black.
    const std::string open = R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"
        xmlns:xi="http://www.w3.org/2001/XInclude" width="10" height="10">)";
    const std::string image = R"(<image width="10" height="10" )";
    struct Case {
        std::string what;
        std::string svg;
        Bitmap::Pixel shown;
    };
    for (const auto& c : {
             // The control case: an image that does load turns the middle pixel red, which gives
             // the clear pixels of the other image cases their meaning.
             Case{"embedded image",
                  open + image + R"(href="data:image/png;base64,)" + platform::base64Encode(redPNG()) + R"("/></svg>)",
                  kRed},
             Case{"file image", open + image + R"(xlink:href=")" + files + R"(red.png"/></svg>)", kClear},
             Case{"relative image", open + image + R"(href="red.png"/></svg>)", kClear},
             Case{"network image", open + image + R"(href=")" + http + R"("/></svg>)", kClear},
             Case{"XInclude", open + R"(<xi:include href=")" + files + R"(part.xml"/></svg>)", kClear},
             Case{"style sheet",
                  R"(<?xml-stylesheet type="text/css" href=")" + files + R"(red.css"?>)" + open +
                      R"(<rect width="10" height="10"/></svg>)",
                  Bitmap::Pixel{0, 0, 0, 255}},
             Case{
                 "CSS import",
                 open + R"(<style>@import url(")" + files + R"(red.css");</style><rect width="10" height="10"/></svg>)",
                 Bitmap::Pixel{0, 0, 0, 255}},
         }) {
        // A reference that is not followed is no error: `draw` expects success. The image and
        // XInclude cases then leave the pixel clear, while the style cases still draw their
        // rectangle in the default black.
        const auto bitmap = draw(c.svg, 10, 10);
        ASSERT_TRUE(bitmap) << c.what;
        EXPECT_EQ(bitmap->pixelAt(5, 5), c.shown) << c.what;
    }
    // Asked after all the documents are drawn. Nothing accepts connections, so one made by the
    // network image would still be waiting here.
    EXPECT_FALSE(server.wasContacted());

    // An external entity is not defined at all, so the document is refused.
    EXPECT_EQ(
        errorCode("<!DOCTYPE svg [<!ENTITY ext SYSTEM \"" + files + "part.xml\">]>" + open + "&ext;</svg>", 10, 10),
        static_cast<std::int64_t>(SVGRasterizerErrorCode::UnreadableDocument));
}

}  // namespace
