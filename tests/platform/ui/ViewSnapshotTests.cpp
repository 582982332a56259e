/*
 * Renders real view trees to PNG files and checks the pixels that come out. ViewSnapshotTest gives
 * the window a yellow background, so yellow means nothing was drawn there, and each test adds
 * views, calls render and examines the returned Picture. Fixed shapes are checked point by point
 * through Probe and expectPixels. Text, whose exact pixels depend on the font, is checked by
 * counting the pixels that are not yellow or by finding one near its colour. The last tests cover
 * repeatable output, reported errors and reading a picture back as an image.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <cairo.h>
#include <gtest/gtest.h>

#include "platform/foundation/FileUtils.h"
#include "platform/image/Bitmap.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewSnapshot.h"
#include "tests/platform/ui/UITestFixture.h"
#include "tests/support/TempDirectory.h"

namespace {

using namespace platform::ui;
using Pixel = platform::Bitmap::Pixel;

// A PNG read back with cairo. Every picture is opaque (it starts from a
// white page), so cairo's premultiplied words are the straight colours.
class Picture {
public:
    // Cairo returns a surface in an error state, not null, when the file cannot be read. The
    // object can therefore always be built, and isReadable must hold before the pixels are used.
    explicit Picture(const std::filesystem::path& path)
        : surface_(cairo_image_surface_create_from_png(path.c_str()), cairo_surface_destroy) {}

    bool isReadable() const { return cairo_surface_status(surface_.get()) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(surface_.get()); }
    int height() const { return cairo_image_surface_get_height(surface_.get()); }

    Pixel at(int x, int y) const {
        // The stride is in bytes and can be larger than the width needs, so the row is found in
        // bytes before the cast to words. Nothing checks the bounds: x and y must lie inside the
        // picture.
        const auto* row = cairo_image_surface_get_data(surface_.get()) +
                          static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(surface_.get());
        // A word holds alpha in its top byte, then red, green and blue. Opaque yellow is
        // 0xFFFFFF00, which the shifts split into 255, 255, 0 and alpha 255.
        const std::uint32_t word = reinterpret_cast<const std::uint32_t*>(row)[x];
        return {static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 8),
                static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 24)};
    }

    // The pixels of `rect` that differ from `other`.
    int countDifferentFrom(Pixel other, Rect rect) const {
        int count = 0;
        // The far edges are left out and fractions are cut off: Rect(10, 300, 200, 40) covers x 10
        // to 209 and y 300 to 339, which is 8000 pixels. The rectangle must lie within the
        // picture.
        for (int y = static_cast<int>(rect.minY()); y < static_cast<int>(rect.maxY()); ++y) {
            for (int x = static_cast<int>(rect.minX()); x < static_cast<int>(rect.maxX()); ++x) {
                count += at(x, y) == other ? 0 : 1;
            }
        }
        return count;
    }

    // Whether some pixel of `rect` is within `tolerance` of `color` in
    // every channel.
    bool hasPixelNear(Pixel color, Rect rect, int tolerance) const {
        for (int y = static_cast<int>(rect.minY()); y < static_cast<int>(rect.maxY()); ++y) {
            for (int x = static_cast<int>(rect.minX()); x < static_cast<int>(rect.maxX()); ++x) {
                const Pixel p = at(x, y);
                // Alpha is not compared, so a match concerns red, green and blue only.
                if (std::abs(p.red - color.red) <= tolerance && std::abs(p.green - color.green) <= tolerance &&
                    std::abs(p.blue - color.blue) <= tolerance) {
                    return true;
                }
            }
        }
        return false;
    }

private:
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface_;
};

std::string describePixel(Pixel p) {
    return "rgba(" + std::to_string(p.red) + ", " + std::to_string(p.green) + ", " + std::to_string(p.blue) + ", " +
           std::to_string(p.alpha) + ")";
}

// A point of the picture and the colour it must have.
struct Probe {
    const char* what;
    int x, y;
    Pixel expected;
    // Zero asks for the exact colour. Blended colours need some room for rounding.
    int tolerance = 0;  // per channel
};

constexpr Pixel kRed{255, 0, 0, 255};
constexpr Pixel kGreen{0, 255, 0, 255};
constexpr Pixel kBlue{0, 0, 255, 255};
constexpr Pixel kYellow{255, 255, 0, 255};
constexpr Pixel kWhite{255, 255, 255, 255};

template <std::size_t N>
void expectPixels(const Picture& picture, const Probe (&probes)[N]) {
    // A rectangle of 1 x 1 reduces hasPixelNear to a single point. EXPECT_TRUE lets the loop go
    // on, so one run reports all the wrong points with the colour found there.
    for (const auto& probe : probes) {
        EXPECT_TRUE(picture.hasPixelNear(probe.expected, Rect(probe.x, probe.y, 1, 1), probe.tolerance))
            << probe.what << " at (" << probe.x << ", " << probe.y
            << "): " << describePixel(picture.at(probe.x, probe.y));
    }
}

// Views are placed in window coordinates that match picture pixels one to one, which lets the
// tests use the same numbers for frames and probes.
class ViewSnapshotTest : public uitest::UITest {
protected:
    void SetUp() override {
        // The base class creates the window, so it must run before the background is set.
        UITest::SetUp();
        window->setBackgroundColor(Color::yellowColor());
    }

    std::filesystem::path pathFor(const std::string& name) const { return folder.path() / (name + ".png"); }

    // Renders the window to `name`.png and reads it back.
    Picture render(const std::string& name = "window") {
        // A second render under the same name writes to the same path. Tests that compare files
        // afterwards must give each render its own name.
        const auto path = pathFor(name);
        const auto error = renderWindowToPNG(*window, path);
        // The message is evaluated only when the check fails, which is when there is an error to
        // dereference. ASSERT_FALSE cannot be used here, because it returns without a value and
        // this function returns a Picture.
        EXPECT_FALSE(error) << error->localizedDescription();
        Picture picture(path);
        EXPECT_TRUE(picture.isReadable());
        return picture;
    }

    // Without a parent the view goes straight into the window. The view comes back with its own
    // type, so a caller can create, add and configure it in one expression.
    template <class T>
    std::shared_ptr<T> add(std::shared_ptr<T> view, const std::shared_ptr<View>& parent = nullptr) {
        (parent ? parent : window)->addSubview(view);
        return view;
    }

    testsupport::TempDirectory folder;
};

// The known tree: a coloured view, one inside scrolled content, a
// bordered rounded view, a faded one, a hidden one with a visible child,
// and a label, each checked at points where the picture must show it.
TEST_F(ViewSnapshotTest, DrawsColoursBordersCornersHiddenAndFadedViewsAtTheirWindowPositions) {
    add(View::create(Rect(10, 10, 50, 40)))->setBackgroundColor(Color::redColor());

    // Content scrolled up by 20 inside a container at (100, 100): a child
    // at (10, 30) shows at (110, 110) in the window.
    auto scroller = add(std::make_shared<ScrollView>(Rect(100, 100, 150, 150)));
    auto scrolled = add(View::create(Rect(10, 30, 40, 40)), scroller);
    scrolled->setBackgroundColor(Color::blueColor());
    // The child now covers y 110 to 149 in the window. Unscrolled it would cover 130 to 169, so
    // the probe at y 160 is blue only if the offset is ignored.
    scroller->setContentOffset({0, 20});
    ASSERT_EQ(scrolled->convertPointTo({0, 0}, nullptr), (Point{110, 110}));

    auto rounded = add(View::create(Rect(10, 80, 80, 60)));
    rounded->setBackgroundColor(Color::greenColor());
    // The border lies inside the frame: 4 points cover y 80 to 83 along the top and x 10 to 13 on
    // the left, where the probes at 81 and 12 fall.
    rounded->layer().setBorderWidth(4);
    rounded->layer().setBorderColor(Color::blueColor());
    // The top left arc has its centre at (22, 92). The pixel at (11, 81) is almost 15 points away,
    // more than the radius of 12, so it must keep the window's yellow.
    rounded->layer().setCornerRadius(12);

    auto faded = add(View::create(Rect(200, 10, 40, 40)));
    faded->setBackgroundColor(Color::blackColor());
    // Half of 255 is 127.5, which may round either way, so this probe has a tolerance of 1.
    faded->setAlpha(0.5);

    auto hidden = add(View::create(Rect(100, 10, 50, 50)));
    hidden->setBackgroundColor(Color::magentaColor());
    add(View::create(Rect(5, 5, 20, 20)), hidden)->setBackgroundColor(Color::cyanColor());
    // Only the parent is hidden; the child's own flag is untouched. The child would cover x 105 to
    // 124 and y 15 to 34, so the probe at (115, 20) shows whether hiding reaches down the tree.
    hidden->setHidden(true);

    const Rect labelBox(10, 300, 200, 40);
    auto label = add(Label::create("Pay now", labelBox));
    label->setFont(Font::systemFont(24));
    label->setTextColor(Color::redColor());

    const auto picture = render();
    // The size checks are assertions because the probes read pixels without a bounds check. A
    // smaller picture must stop the test here.
    ASSERT_EQ(picture.width(), static_cast<int>(window->frame().width()));
    ASSERT_EQ(picture.height(), static_cast<int>(window->frame().height()));

    const Probe probes[] = {
        {"inside the red view", 35, 30, kRed},
        {"just outside the red view", 60, 30, kYellow},
        {"scrolled child, at its window position", 112, 112, kBlue},
        {"where only the unscrolled child would be", 112, 160, kYellow},
        {"inside the rounded view", 50, 110, kGreen},
        {"the rounded view's top border", 50, 81, kBlue},
        {"the rounded view's left border", 12, 110, kBlue},
        {"the rounded view's cut-off corner", 11, 81, kYellow},
        {"the faded view: half black over yellow", 220, 30, Pixel{128, 128, 0, 255}, 1},
        {"the hidden view", 140, 50, kYellow},
        {"the hidden view's visible child", 115, 20, kYellow},
        {"the label's box beside its text", 205, 302, kYellow},
    };
    expectPixels(picture, probes);
    EXPECT_GT(picture.countDifferentFrom(kYellow, labelBox), 50) << "the label's text is drawn";
    // Smoothed glyph edges mix red with yellow, so the check looks for at least one pixel that is
    // nearly pure red.
    EXPECT_TRUE(picture.hasPixelNear(kRed, labelBox, 10)) << "in the label's text colour";
}

// What real screens use: a shape mask cutting a window out of an overlay,
// sublayers, clipping to the bounds and a pattern colour.
TEST_F(ViewSnapshotTest, DrawsMasksSublayersClipsAndPatternColours) {
    auto overlay = add(View::create(Rect(0, 0, 100, 100)));
    overlay->setBackgroundColor(Color::blackColor());
    auto cutOut = ShapeLayer::create();
    cutOut->setPath({Rect(0, 0, 100, 100), Rect(25, 25, 50, 50)});
    // With the even-odd rule a point inside both rectangles counts as outside. So (50, 50) is cut
    // away and shows the window, while (10, 10) lies in one rectangle only and stays black.
    cutOut->setFillRule(ShapeLayer::FillRule::EvenOdd);
    overlay->layer().setMask(cutOut);

    auto layered = add(View::create(Rect(120, 0, 60, 60)));
    auto sublayer = Layer::create();
    // The frame is relative to the layer it joins, which puts the red square at x 130 to 149 and y
    // 10 to 29 in the window. The view itself has no colour, so yellow shows beside it.
    sublayer->setFrame(Rect(10, 10, 20, 20));
    sublayer->setBackgroundColor(Color::redColor());
    layered->layer().addSublayer(sublayer);

    auto clipping = add(View::create(Rect(200, 200, 50, 50)));
    clipping->setClipsToBounds(true);
    // The child starts at 240 in the window and would run to 279, but its parent ends at 249. The
    // probe at 245 sees the part that remains, the one at 260 the part cut off.
    add(View::create(Rect(40, 40, 40, 40)), clipping)->setBackgroundColor(Color::blueColor());

    // Tiles of one red and one blue column, 2 points wide.
    auto tile = Image::create(
        std::make_shared<const platform::Bitmap>(2, 1, platform::Bytes{255, 0, 0, 255, 0, 0, 255, 255}), Size{2, 1}, 1);
    // The bitmap has four bytes to a pixel, in the order red, green, blue, alpha. At scale 1 the
    // pattern repeats every 2 pixels, so columns 10, 11 and 12 must be pure red, blue and red with
    // no smoothing between them.
    add(View::create(Rect(10, 400, 40, 10)))->setBackgroundColor(Color::patternImage(tile));

    const Probe probes[] = {
        {"the overlay", 10, 10, Pixel{0, 0, 0, 255}},
        {"the overlay's cut-out window", 50, 50, kYellow},
        {"the sublayer", 135, 15, kRed},
        {"the sublayered view beside its sublayer", 160, 40, kYellow},
        {"the clipped child inside its parent", 245, 245, kBlue},
        {"the clipped child beyond its parent", 260, 260, kYellow},
        {"a red column of the pattern", 10, 405, kRed},
        {"a blue column of the pattern", 11, 405, kBlue},
        {"the next tile's red column", 12, 405, kRed},
    };
    expectPixels(render(), probes);
}

TEST_F(ViewSnapshotTest, TextKeepsItsFontSizeAndStaysInItsBox) {
    const Rect smallBox(10, 10, 300, 60);
    const Rect largeBox(10, 100, 300, 60);
    auto small = add(Label::create("Total", smallBox));
    small->setFont(Font::systemFont(10));
    auto large = add(Label::create("Total", largeBox));
    large->setFont(Font::boldSystemFont(40));

    const auto picture = render();
    const int smallInk = picture.countDifferentFrom(kYellow, smallBox);
    const int largeInk = picture.countDifferentFrom(kYellow, largeBox);
    EXPECT_GT(smallInk, 0);
    // Four times the size covers about sixteen times the area, and bold adds more. A factor of 8
    // leaves room for differences between fonts and edge smoothing.
    EXPECT_GT(largeInk, smallInk * 8) << "40 points covers far more than 10";
    // Nothing of either label spills into the space between them.
    EXPECT_EQ(picture.countDifferentFrom(kYellow, Rect(0, 75, window->frame().width(), 20)), 0);
}

TEST_F(ViewSnapshotTest, DrawsTextFieldsButtonsAndImages) {
    const Rect fieldBox(10, 10, 200, 40);
    auto field = add(TextField::create(fieldBox));
    field->setText("4111");
    field->setTextColor(Color::blueColor());
    field->setFont(Font::systemFont(20));

    const Rect buttonBox(10, 60, 200, 44);
    auto button = add(Button::create(ButtonType::System, buttonBox));
    button->setTitle("Continue", ControlState::Normal);
    button->setTitleColor(Color::greenColor(), ControlState::Normal);
    button->setBackgroundColor(Color::whiteColor());
    button->titleLabel()->setFont(Font::systemFont(20));

    // A 2 x 1 bitmap, red then half-transparent blue, stretched over 40 x 20.
    auto bitmap = std::make_shared<const platform::Bitmap>(2, 1, platform::Bytes{255, 0, 0, 255, 0, 0, 255, 128});
    // Stretched to 40 points, the red pixel fills x 10 to 29 and the blue one 30 to 49. The probes
    // at 12 and 47 keep to the outer ends, away from the middle where scaling may mix the two.
    auto imageView = add(ImageView::create(Image::create(bitmap, Size{2, 1}, 1)));
    imageView->setFrame(Rect(10, 120, 40, 20));

    const auto picture = render();
    EXPECT_TRUE(picture.hasPixelNear(kBlue, fieldBox, 10)) << "the field's text in its colour";
    EXPECT_TRUE(picture.hasPixelNear(kGreen, buttonBox, 10)) << "the button's title in its colour";
    EXPECT_EQ(picture.at(12, 62), kWhite) << "the button's background";
    EXPECT_EQ(picture.at(12, 130), kRed);
    // Half blue over yellow.
    const Pixel blended = picture.at(47, 130);
    // Alpha 128 of 255 lets 127 parts of the yellow through: red and green become 127 and blue
    // 128. The tolerance of 2 absorbs rounding in the scaling and blending steps.
    EXPECT_NEAR(blended.red, 127, 2) << describePixel(blended);
    EXPECT_NEAR(blended.green, 127, 2) << describePixel(blended);
    EXPECT_NEAR(blended.blue, 128, 2) << describePixel(blended);
}

TEST_F(ViewSnapshotTest, SecureFieldsShowDotsAndEmptyFieldsTheirPlaceholder) {
    // Each field alone: its ink against the same text drawn plainly.
    auto field = add(TextField::create(Rect(10, 10, 300, 40)));
    field->setFont(Font::systemFont(20));
    field->setText("1234");
    // The field sits directly in the window, so its frame can be used as a region of the picture.
    const int plain = render("plain").countDifferentFrom(kYellow, field->frame());
    field->setSecureTextEntry(true);
    const auto secure = render("secure");
    EXPECT_GT(secure.countDifferentFrom(kYellow, field->frame()), 0);
    // Ink alone would not show that the digits were replaced, so the two files are compared as
    // well. They have separate names, which keeps the first one in place.
    EXPECT_NE(platform::readFile(pathFor("plain")), platform::readFile(pathFor("secure")));

    field->setSecureTextEntry(false);
    field->setText("");
    // With neither text nor placeholder the field must leave no mark at all, not even a border or
    // a background.
    EXPECT_EQ(render("empty").countDifferentFrom(kYellow, field->frame()), 0) << "no placeholder set";
    field->setPlaceholder("Card number");
    // The placeholder has eleven characters against the four of "1234", so half of that ink is a
    // low bar that tolerates differences in glyph shapes.
    EXPECT_GT(render("placeholder").countDifferentFrom(kYellow, field->frame()), plain / 2);
}

TEST_F(ViewSnapshotTest, AShownKeyboardIsABlockAtItsFrame) {
    const Rect frame = window->frame();
    // The two rows lie 5 pixels on either side of the keyboard's top edge, so a block drawn at the
    // wrong height fails one of the checks.
    const int aboveKeyboard = static_cast<int>(frame.height() - Keyboard::kDefaultHeight) - 5;
    const int inKeyboard = static_cast<int>(frame.height() - Keyboard::kDefaultHeight) + 5;
    EXPECT_EQ(render("hidden").at(20, inKeyboard), kYellow);

    // The keyboard is shared state and not a view in the window's tree, yet the render must
    // include it. The base fixture resets it around each test, so it does not show up in later
    // pictures.
    Keyboard::shared().simulateShow(
        Rect(0, frame.height() - Keyboard::kDefaultHeight, frame.width(), Keyboard::kDefaultHeight));
    const auto shown = render("shown");
    EXPECT_NE(shown.at(20, inKeyboard), kYellow);
    EXPECT_EQ(shown.at(20, inKeyboard), shown.at(static_cast<int>(frame.width()) - 20, inKeyboard))
        << "one plain block";
    EXPECT_EQ(shown.at(20, aboveKeyboard), kYellow);
}

TEST_F(ViewSnapshotTest, TheSameTreeGivesTheSameBytesAndAChangeShows) {
    add(View::create(Rect(10, 10, 50, 40)))->setBackgroundColor(Color::redColor());
    auto rounded = add(View::create(Rect(10, 80, 80, 60)));
    rounded->layer().setBorderWidth(3);
    rounded->layer().setCornerRadius(10);
    auto label = add(Label::create("Shipping to 221B Baker Street", Rect(10, 200, 300, 30)));

    // No error means success here. Nothing changes between the two renders, so the files must
    // match byte for byte, which rules out any content that varies from run to run.
    ASSERT_FALSE(renderWindowToPNG(*window, pathFor("first")));
    ASSERT_FALSE(renderWindowToPNG(*window, pathFor("second")));
    const auto first = platform::readFile(pathFor("first"));
    // Two files that could not be read would compare as equal, so the first one must exist and
    // hold data before the comparison means anything.
    ASSERT_TRUE(first);
    ASSERT_FALSE(first->empty());
    EXPECT_EQ(first, platform::readFile(pathFor("second")));

    // One added letter must change the file. Otherwise the equality above could also hold for a
    // renderer that ignores the text.
    label->setText("Shipping to 221B Baker Streets");
    ASSERT_FALSE(renderWindowToPNG(*window, pathFor("changed")));
    EXPECT_NE(first, platform::readFile(pathFor("changed")));
}

TEST_F(ViewSnapshotTest, ReportsWindowsItCannotDrawAndPathsItCannotWrite) {
    // A width of zero leaves nothing to draw. The error must carry the snapshot domain and the
    // InvalidSize code, and no file may be left behind.
    auto empty = Window::create(Rect(0, 0, 0, 100));
    const auto tooSmall = renderWindowToPNG(*empty, pathFor("empty"));
    ASSERT_TRUE(tooSmall);
    EXPECT_EQ(tooSmall->domain(), kViewSnapshotErrorDomain);
    EXPECT_EQ(tooSmall->code(), static_cast<std::int64_t>(ViewSnapshotErrorCode::InvalidSize));
    EXPECT_FALSE(std::filesystem::exists(pathFor("empty")));

    // A plain file stands where the folder would be.
    ASSERT_TRUE(platform::writeFileAtomically(folder.path() / "file", std::string_view("x")));
    const auto unwritable = folder.path() / "file" / "window.png";
    const auto notWritten = renderWindowToPNG(*window, unwritable);
    ASSERT_TRUE(notWritten);
    EXPECT_EQ(notWritten->code(), static_cast<std::int64_t>(ViewSnapshotErrorCode::WriteFailed));
    // A path that leads through a plain file counts as not existing, so this check gives false and
    // does not throw.
    EXPECT_FALSE(std::filesystem::exists(unwritable));
}

TEST_F(ViewSnapshotTest, AnImageFromAPictureFileShowsItsPixels) {
    add(View::create(Rect(0, 0, 20, 10)))->setBackgroundColor(Color::blueColor());
    ASSERT_FALSE(renderWindowToPNG(*window, pathFor("source")));
    auto image = Image::fromFile(pathFor("source"));
    ASSERT_TRUE(image);

    // The picture over a white window, at its own size: its blue corner,
    // then its yellow.
    window->setBackgroundColor(Color::whiteColor());
    auto imageView = add(ImageView::create(image));
    imageView->setFrame(Rect(Point{}, image->size()));
    const auto picture = render();
    // The blue view covered 20 x 10, so (5, 5) lies inside it and (25, 5) beside it. The window is
    // white by now, so the yellow can only come from the image.
    EXPECT_EQ(picture.at(5, 5), kBlue);
    EXPECT_EQ(picture.at(25, 5), kYellow);
    EXPECT_EQ(picture.at(200, 400), kYellow);
}

}  // namespace
