/*
 * Draws a window's view tree into an in-memory cairo picture, one pixel to a point, and writes it
 * out as a PNG. renderWindowToPNG() checks the size and the fonts, paints white, lets drawView()
 * recurse from the window and then lays the keyboard on top. Within a view the order is
 * background, sublayers, own content, subviews, border. One cairo context is shared by the whole
 * pass, so helpers that move the origin or clip do so between cairo_save() and cairo_restore().
 * Text is broken into lines by TextMeasurer and only painted by cairo.
 */
#include "platform/ui/ViewSnapshot.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/foundation/FileUtils.h"
#include "platform/image/SVGRasterizer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/TextClusters.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

namespace platform::ui {

namespace {

// Owns a cairo object and lets it go with cairo's own destroy function.
template <class T, void (*destroy)(T*)>
struct CairoRelease {
    // Drops one reference rather than freeing outright: cairo counts references, so a surface or
    // pattern still set as a context's source outlives the pointer that made it.
    void operator()(T* object) const { destroy(object); }
};
using Surface = std::unique_ptr<cairo_surface_t, CairoRelease<cairo_surface_t, cairo_surface_destroy>>;
using Context = std::unique_ptr<cairo_t, CairoRelease<cairo_t, cairo_destroy>>;
using FontOptions =
    std::unique_ptr<cairo_font_options_t, CairoRelease<cairo_font_options_t, cairo_font_options_destroy>>;
using Pattern = std::unique_ptr<cairo_pattern_t, CairoRelease<cairo_pattern_t, cairo_pattern_destroy>>;

// The keyboard's keys are not drawn: a block of the keyboard's grey stands
// for them.
const Color kKeyboardColor(0.82, 0.83, 0.86);
const Color kPlaceholderColor(0.78, 0.78, 0.80);
// A rounded-rect text field's frame and the grey of a bezel or line border.
const Color kFieldBorderColor(0.8, 0.8, 0.8);
constexpr double kRoundedFieldRadius = 5;
// A text field's text stands this far from its sides, as the platform
// insets it.
constexpr double kFieldTextInset = 7;
// A line wider than its box is squeezed down to this share of its width at
// the most; what is still too wide is clipped.
constexpr double kMinimumSqueeze = 0.8;
constexpr std::uint8_t kPNGSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

Error failure(ViewSnapshotErrorCode code, std::string description) {
    return Error::withDescription(kViewSnapshotErrorDomain, static_cast<std::int64_t>(code), std::move(description));
}

void setColor(cairo_t* cr, const Color& color) {
    cairo_set_source_rgba(cr, color.red(), color.green(), color.blue(), color.alpha());
}

// A rectangle with its corners rounded by `radius` (clamped to half the
// shorter side), as the current path.
void roundedRectangle(cairo_t* cr, Rect rect, double radius) {
    // A 40 by 20 rectangle asked for a radius of 15 gets 10, which makes its short ends half
    // circles. A negative radius becomes 0; drawBorder() relies on this for square corners.
    radius = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    cairo_new_path(cr);
    if (radius <= 0) {
        cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), rect.height());
        return;
    }
    const double right = rect.maxX() - radius;
    const double bottom = rect.maxY() - radius;
    const double left = rect.x() + radius;
    const double top = rect.y() + radius;
    // With y growing downwards the arcs run clockwise on screen, starting at the top right corner.
    // Cairo joins each arc to the end of the one before with a straight line, which draws the
    // right, bottom and left sides; closing the path draws the top.
    cairo_arc(cr, right, top, radius, -M_PI / 2, 0);
    cairo_arc(cr, right, bottom, radius, 0, M_PI / 2);
    cairo_arc(cr, left, bottom, radius, M_PI / 2, M_PI);
    cairo_arc(cr, left, top, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// --- Images -----------------------------------------------------------------

Surface surfaceFromBitmap(const Bitmap& bitmap) {
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bitmap.width(), bitmap.height()));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        return nullptr;
    }
    // Cairo asks for a flush before its pixels are touched directly and for
    // cairo_surface_mark_dirty() afterwards; without them it may work from stale contents.
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    const auto& rgba = bitmap.rgba();
    std::size_t in = 0;
    for (int y = 0; y < bitmap.height(); ++y) {
        // Cairo chooses the stride, so each row's start is computed from it, while the source is
        // tightly packed and `in` just runs on.
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < bitmap.width(); ++x) {
            const std::uint32_t alpha = rgba[in + 3];
            // Cairo's ARGB32 holds colours already multiplied by alpha. Adding 127 rounds to the
            // nearest value: channel 201 at alpha 128 gives 25855 / 255 = 101, where plain
            // division would give 100.
            auto premultiply = [alpha](std::uint32_t channel) { return (channel * alpha + 127) / 255; };
            // The pixel is put together as one 32-bit word with alpha on top, as cairo defines the
            // format, so the machine's byte order does not matter.
            row[x] = (alpha << 24) | (premultiply(rgba[in]) << 16) | (premultiply(rgba[in + 1]) << 8) |
                     premultiply(rgba[in + 2]);
            in += 4;
        }
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

// Takes ownership of `raw`. Cairo's create functions report failure through the surface's status
// and not with a null pointer, so this turns a failed surface into the null that callers test for.
Surface checked(cairo_surface_t* raw) {
    Surface surface(raw);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        return nullptr;
    }
    return surface;
}

// The read position of a PNG held in memory. It borrows the bytes, which must outlive it; `at`
// never passes their end.
struct ByteReader {
    const Bytes& bytes;
    std::size_t at = 0;
};

// Copies all of `length` or nothing. A cut-off PNG therefore ends in a read error, which checked()
// turns into null.
cairo_status_t readBytes(void* closure, unsigned char* data, unsigned int length) {
    auto* reader = static_cast<ByteReader*>(closure);
    if (reader->bytes.size() - reader->at < length) {
        return CAIRO_STATUS_READ_ERROR;
    }
    std::memcpy(data, reader->bytes.data() + reader->at, length);
    reader->at += length;
    return CAIRO_STATUS_SUCCESS;
}

// The size is tested first so that the comparison cannot read past the end of a short buffer.
bool isPNG(const Bytes& bytes) {
    return bytes.size() >= sizeof kPNGSignature &&
           std::equal(std::begin(kPNGSignature), std::end(kPNGSignature), bytes.begin());
}

Surface surfaceFromSVG(const Bytes& document, Size size) {
    // Fractions round up and the result is at least one pixel: 20.2 points become 21 pixels.
    // drawImage() scales the surface back to the exact box.
    const int width = std::clamp(static_cast<int>(std::ceil(size.width)), 1, SVGRasterizer::kMaximumPixelDimension);
    const int height = std::clamp(static_cast<int>(std::ceil(size.height)), 1, SVGRasterizer::kMaximumPixelDimension);
    auto result = SVGRasterizer::rasterize(document, width, height);
    return result.bitmap ? surfaceFromBitmap(*result.bitmap) : nullptr;
}

// The image's pixels; an SVG is drawn `size` points large. Null for what
// cannot be read here (JPEG, PDF, damaged files).
Surface surfaceOf(const Image& image, Size size) {
    // The first source present decides, in the order bitmap, bytes, file. If it cannot be read the
    // answer is null; the later ones are not tried instead.
    if (image.bitmap()) {
        return surfaceFromBitmap(*image.bitmap());
    }
    if (!image.data().empty()) {
        if (isPNG(image.data())) {
            ByteReader reader{image.data()};
            // The reader can live on the stack because cairo reads the whole stream before this
            // call returns.
            return checked(cairo_image_surface_create_from_png_stream(readBytes, &reader));
        }
        // Bytes without the PNG signature are all tried as SVG; when the rasterizer gives no
        // bitmap the result is null.
        return surfaceFromSVG(image.data(), size);
    }
    if (const auto& path = image.path()) {
        // A file's kind is taken from its extension, in lower case as written here, whereas bytes
        // in memory are told apart by their signature.
        const auto extension = path->extension();
        if (extension == ".png") {
            return checked(cairo_image_surface_create_from_png(path->c_str()));
        }
        if (extension == ".svg") {
            auto document = readFile(*path);
            return document ? surfaceFromSVG(*document, size) : nullptr;
        }
    }
    return nullptr;
}

// Where an image of `natural` size goes in `box` under `mode`.
Rect placeImage(Size natural, Rect box, ContentMode mode) {
    // Without a natural size there is no ratio to keep, and the divisions below would be by zero.
    if (natural.width <= 0 || natural.height <= 0) {
        return box;
    }
    // A 100 by 50 image in a 200 by 200 box has the ratios 2 and 4. Fit takes 2 and gives 200 by
    // 100, centred 50 below the box's top; fill takes 4 and gives 400 by 200, reaching 100 beyond
    // the box on the left and right.
    const double fit = std::min(box.width() / natural.width, box.height() / natural.height);
    const double fill = std::max(box.width() / natural.width, box.height() / natural.height);
    Size size = natural;
    switch (mode) {
        case ContentMode::ScaleToFill:
        case ContentMode::Redraw:
            return box;
        case ContentMode::ScaleAspectFit:
            size = {natural.width * fit, natural.height * fit};
            break;
        case ContentMode::ScaleAspectFill:
            size = {natural.width * fill, natural.height * fill};
            break;
        default:
            break;
    }
    // Starts centred on both axes at the size chosen above. The four side modes then move one axis
    // only, so an image at the top stays centred from left to right.
    double x = box.midX() - size.width / 2;
    double y = box.midY() - size.height / 2;
    if (mode == ContentMode::Top) {
        y = box.y();
    } else if (mode == ContentMode::Bottom) {
        y = box.maxY() - size.height;
    } else if (mode == ContentMode::Left) {
        x = box.x();
    } else if (mode == ContentMode::Right) {
        x = box.maxX() - size.width;
    }
    return {x, y, size.width, size.height};
}

// Nothing is clipped to `box` here: an aspect-fill image spills over it unless the view being
// drawn has set a clip.
void drawImage(cairo_t* cr, const Image& image, Rect box, ContentMode mode) {
    if (box.isEmpty()) {
        return;
    }
    const Rect placed = placeImage(image.size(), box, mode);
    // The placed size is passed on so that an SVG is rasterized as large as it will be shown, not
    // enlarged from its natural size.
    auto surface = surfaceOf(image, placed.size);
    // An empty placement would mean a scale of zero, which puts a cairo context into an error
    // state it does not leave, and the rest of the picture would be lost.
    if (!surface || placed.isEmpty()) {
        return;
    }
    const int width = cairo_image_surface_get_width(surface.get());
    const int height = cairo_image_surface_get_height(surface.get());
    cairo_save(cr);
    cairo_translate(cr, placed.x(), placed.y());
    // Divides by the surface's pixels, not the image's size in points, so a 60-pixel surface
    // placed 20 points wide is scaled by 1/3.
    cairo_scale(cr, placed.width() / width, placed.height() / height);
    cairo_set_source_surface(cr, surface.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    // Bilinear sampling at the rim would otherwise mix in the transparency outside the surface and
    // soften the edges. Padding repeats the edge pixels without end, so the rectangle below is
    // what limits the fill.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_fill(cr);
    cairo_restore(cr);
}

// Fills the current path with `color`: its components, or its image tiled.
void fillWith(cairo_t* cr, const Color& color) {
    if (const auto& image = color.pattern()) {
        // When the pattern's image cannot be read, the fill falls through to the colour's
        // components.
        if (auto surface = surfaceOf(*image, image->size())) {
            Pattern tiles(cairo_pattern_create_for_surface(surface.get()));
            // Tiles are laid from the context's origin. That is the corner of the view being
            // drawn, also when the path belongs to a sublayer placed elsewhere in it.
            cairo_pattern_set_extend(tiles.get(), CAIRO_EXTEND_REPEAT);
            cairo_pattern_set_filter(tiles.get(), CAIRO_FILTER_NEAREST);
            if (image->scale() > 1) {
                cairo_matrix_t matrix;
                // A pattern matrix maps from drawing space to the image, the reverse of
                // cairo_scale(). With a scale of 2 each point steps over two pixels, so a 40-pixel
                // tile covers 20 points.
                cairo_matrix_init_scale(&matrix, image->scale(), image->scale());
                cairo_pattern_set_matrix(tiles.get(), &matrix);
            }
            cairo_set_source(cr, tiles.get());
            cairo_fill(cr);
            return;
        }
    }
    setColor(cr, color);
    cairo_fill(cr);
}

// --- Text -------------------------------------------------------------------

bool isBoldFontName(const std::string& name) {
    // The search is case-sensitive, hence both spellings of semibold. With two typefaces to choose
    // from, each weight named here is drawn with the bold one.
    for (const char* word : {"Bold", "Semibold", "SemiBold", "Heavy", "Black"}) {
        if (name.find(word) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The two typefaces, read once and kept for the process (never destroyed:
// text may be drawn until exit). Null where a file cannot be read.
struct Typefaces {
    // Owns the faces opened through it, so it has to stay open as long as they are used.
    FT_Library library = nullptr;
    cairo_font_face_t* regular = nullptr;
    cairo_font_face_t* bold = nullptr;
};

cairo_font_face_t* loadTypeface(FT_Library library, const char* file) {
    FT_Face face = nullptr;
    if (FT_New_Face(library, file, 0, &face) != 0) {
        return nullptr;
    }
    cairo_font_face_t* typeface = cairo_ft_font_face_create_for_ft_face(face, 0);
    // On failure cairo's face goes first, as it refers to the FreeType one. On success the
    // FreeType face is left open on purpose: cairo goes on using it without taking ownership.
    if (cairo_font_face_status(typeface) != CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(typeface);
        FT_Done_Face(face);
        return nullptr;
    }
    return typeface;
}

// FreeType's library is not thread-safe; like every drawing here, this
// runs on the main thread only.
const Typefaces& typefaces() {
    // The first call decides for the whole process. A typeface that failed to load stays null and
    // is not tried again, even if its file turns up later.
    static const Typefaces* loaded = [] {
        auto* faces = new Typefaces();
        if (FT_Init_FreeType(&faces->library) == 0) {
            faces->regular = loadTypeface(faces->library, kViewSnapshotFontFile);
            faces->bold = loadTypeface(faces->library, kViewSnapshotBoldFontFile);
        }
        return faces;
    }();
    return *loaded;
}

// Only the weight is taken from the font's name; the family is not looked at. Cairo would take a
// null face as its default font, which is why renderWindowToPNG() refuses to start unless both
// typefaces are loaded.
void selectFont(cairo_t* cr, const Font& font) {
    cairo_set_font_face(cr, isBoldFontName(font.name()) ? typefaces().bold : typefaces().regular);
    cairo_set_font_size(cr, font.pointSize());
}

enum class VerticalPlacement { Center, Top };

// The rectangle serves twice in drawText(): its width is what lines are broken to, and its edges
// clip what is drawn.
struct TextBox {
    Rect rect;
    TextAlignment alignment = TextAlignment::Natural;
    int maxLines = 0;
    VerticalPlacement placement = VerticalPlacement::Center;
};

// A piece of a line in one font and colour.
struct Segment {
    std::string text;
    Font font;
    Color color;
    // The width in points before any squeeze, filled in by segmentsOf().
    double advance = 0;
};

// Falls back both when the attribute is missing and when it holds a value of another type.
template <class T>
T attributeOr(const Attributes& attributes, const char* name, const T& fallback) {
    const auto found = attributes.find(name);
    if (found == attributes.end()) {
        return fallback;
    }
    const auto* value = std::get_if<T>(&found->second);
    return value ? *value : fallback;
}

// The segments of `line` (its ending "\n" left out), measured.
std::vector<Segment> segmentsOf(cairo_t* cr, const AttributedString& text, Range line, const Font& font,
                                const Color& color) {
    std::vector<Segment> segments;
    for (const auto& run : text.runs()) {
        // Keeps the part of the run that lies in this line: a run over 4 to 12 and a line over 8
        // to 20 give 8 to 12. A run that misses the line gives from >= to and is skipped.
        const std::size_t from = std::max(run.range.location, line.location);
        const std::size_t to = std::min(run.range.end(), line.end());
        if (from >= to) {
            continue;
        }
        std::string piece = platform::text::substring16(text.string(), Range{from, to - from});
        // cairo_show_text() does not break lines and would treat these characters as glyphs. The
        // loop is needed because a line may end in both.
        while (!piece.empty() && (piece.back() == '\n' || piece.back() == '\r')) {
            piece.pop_back();
        }
        if (piece.empty()) {
            continue;
        }
        Segment segment{std::move(piece), attributeOr(run.attributes, kFontAttributeName, font),
                        attributeOr(run.attributes, kForegroundColorAttributeName, color)};
        // Cairo measures with the font selected on the context, so it has to be set before the
        // call below.
        selectFont(cr, segment.font);
        cairo_text_extents_t extents;
        cairo_text_extents(cr, segment.text.c_str(), &extents);
        // The advance, unlike the extents' width, counts spaces at the ends, so the next segment
        // starts in the right place.
        segment.advance = extents.x_advance;
        segments.push_back(std::move(segment));
    }
    return segments;
}

// Draws `text` in `box`, broken into lines as the text measurer breaks
// them, each line's pieces in their own font and colour.
void drawText(cairo_t* cr, const AttributedString& text, const Font& font, const Color& color, const TextBox& box) {
    if (text.length() == 0 || box.rect.isEmpty()) {
        return;
    }
    const auto layout = TextMeasurer::layout(text, font, box.rect.width(), box.maxLines);
    // Text taller than its box starts above it: 30 points of text in a box 20 high begin 5 points
    // higher, and the clip cuts both ends alike.
    const double top = box.placement == VerticalPlacement::Center
                           ? box.rect.y() + (box.rect.height() - layout.size.height) / 2
                           : box.rect.y();
    cairo_save(cr);
    cairo_rectangle(cr, box.rect.x(), box.rect.y(), box.rect.width(), box.rect.height());
    // A cairo clip can only be narrowed; the cairo_restore() at the end is what lifts it for later
    // drawing.
    cairo_clip(cr);
    for (const auto& line : layout.lines) {
        const auto segments = segmentsOf(cr, text, line.range, font, color);
        double width = 0;
        double ascent = 0;
        double descent = 0;
        // All pieces of a line share one baseline, so the largest ascent and descent among them
        // set the line's height.
        for (const auto& segment : segments) {
            width += segment.advance;
            selectFont(cr, segment.font);
            cairo_font_extents_t extents;
            cairo_font_extents(cr, &extents);
            ascent = std::max(ascent, extents.ascent);
            descent = std::max(descent, extents.descent);
        }
        // The measurer's advances are a little narrower than the font's:
        // a line it fitted is squeezed into the box rather than clipped.
        const double squeeze = width > box.rect.width() ? std::max(kMinimumSqueeze, box.rect.width() / width) : 1;
        // In a box 100 wide, a line of 110 is squeezed to exactly 100. A line of 150 stops at the
        // limit of 0.8 and becomes 120, of which the clip removes 20: on the right when
        // left-aligned, on the left when right-aligned, 10 at each side when centred.
        width *= squeeze;
        double x = box.rect.x();
        // Any other alignment, Natural included, starts at the left edge.
        if (box.alignment == TextAlignment::Center) {
            x += (box.rect.width() - width) / 2;
        } else if (box.alignment == TextAlignment::Right) {
            x = box.rect.maxX() - width;
        }
        // Centres the glyphs' height in the line: with a height of 20, an ascent of 12 and a
        // descent of 4, the baseline lies 2 + 12 = 14 below the line's top.
        const double baseline = top + line.y + (line.height - ascent - descent) / 2 + ascent;
        cairo_save(cr);
        cairo_translate(cr, x, baseline);
        // Scaling after the move squeezes the line about its own start, so `x` stays put and the
        // loop below can go on using unsqueezed advances.
        cairo_scale(cr, squeeze, 1);
        double advance = 0;
        for (const auto& segment : segments) {
            selectFont(cr, segment.font);
            setColor(cr, segment.color);
            cairo_move_to(cr, advance, 0);
            cairo_show_text(cr, segment.text.c_str());
            advance += segment.advance;
        }
        cairo_restore(cr);
    }
    cairo_restore(cr);
}

void drawPlainText(cairo_t* cr, const std::string& text, const Font& font, const Color& color, const TextBox& box) {
    drawText(cr, AttributedString(text), font, color, box);
}

// --- Views' own content -----------------------------------------------------

void drawLabel(cairo_t* cr, const Label& label) {
    // The label's font and colour apply only where a run has none of its own.
    drawText(cr, label.attributedText(), label.font(), label.textColor(),
             {label.bounds(), label.textAlignment(), label.numberOfLines(), VerticalPlacement::Center});
}

void drawTextField(cairo_t* cr, const TextField& field) {
    const Rect bounds = field.bounds();
    switch (field.borderStyle()) {
        case TextBorderStyle::None:
            break;
        case TextBorderStyle::Line:
        case TextBorderStyle::Bezel:
            // A stroke lies half on each side of its path. Moving the path in by half a point
            // keeps the one-point line inside the field and, at whole coordinates, on a single row
            // of pixels.
            roundedRectangle(cr, field.bounds().inset({0.5, 0.5, 0.5, 0.5}), 0);
            setColor(cr, field.borderStyle() == TextBorderStyle::Line ? Color::blackColor() : kFieldBorderColor);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
            break;
        case TextBorderStyle::RoundedRect:
            // drawView() has already painted a background the field has of its own, and white
            // would cover it.
            if (!field.backgroundColor()) {
                roundedRectangle(cr, bounds, kRoundedFieldRadius);
                setColor(cr, Color::whiteColor());
                cairo_fill(cr);
            }
            roundedRectangle(cr, bounds.inset({0.25, 0.25, 0.25, 0.25}), kRoundedFieldRadius);
            setColor(cr, kFieldBorderColor);
            cairo_set_line_width(cr, 0.5);
            cairo_stroke(cr);
            break;
    }
    // A bordered field 200 wide gives its text 7 to 193. A shown left view ending at 30 narrows
    // that to 30 to 193; one ending before 7 changes nothing.
    double left = field.borderStyle() == TextBorderStyle::None ? 0 : kFieldTextInset;
    double right = bounds.width() - left;
    if (field.isLeftViewShown() && field.leftView()) {
        left = std::max(left, field.leftView()->frame().maxX());
    }
    if (field.isRightViewShown() && field.rightView()) {
        right = std::min(right, field.rightView()->frame().minX());
    }
    const TextBox box{Rect(left, 0, right - left, bounds.height()), field.textAlignment(), 1,
                      VerticalPlacement::Center};
    if (field.text().empty()) {
        drawPlainText(cr, field.placeholder(), field.font(), kPlaceholderColor, box);
        return;
    }
    std::string shown = field.text();
    if (field.isSecureTextEntry()) {
        shown.clear();
        // One bullet for each text cluster, not for each byte, so a character stored in several
        // bytes does not show as several bullets.
        for (std::size_t i = 0, count = textClusters(field.text()).size(); i < count; ++i) {
            shown += "\u2022";
        }
    }
    drawPlainText(cr, shown, field.font(), field.textColor(), box);
}

// A text view's text lies in its content, which its bounds origin scrolls.
void drawTextView(cairo_t* cr, const TextView& view) {
    const auto inset = view.textContainerInset();
    const Rect bounds = view.bounds();
    // The height is meant never to run out, so text scrolled far down is not cut by drawText()'s
    // own clip. What lies outside the view is cut only if drawView() has set a clip for it.
    const Rect box(inset.left, inset.top, bounds.width() - inset.left - inset.right, 1e6);
    cairo_save(cr);
    cairo_translate(cr, -bounds.x(), -bounds.y());
    drawText(cr, view.attributedText(), view.font(), view.textColor(),
             {box, view.textAlignment(), 0, VerticalPlacement::Top});
    cairo_restore(cr);
}

// A button draws its current background image, image and title itself
// unless its own label or image view has been given a frame to show them.
void drawButton(cairo_t* cr, const Button& button) {
    const Rect bounds = button.bounds();
    if (auto background = button.backgroundImage(button.state())) {
        drawImage(cr, *background, bounds, ContentMode::ScaleToFill);
    }
    const auto label = button.existingTitleLabel();
    const auto imageView = button.existingImageView();
    const bool drawsTitle = !label || label->frame().isEmpty();
    const auto image = imageView && !imageView->frame().isEmpty() ? nullptr : button.currentImage();
    // The label's font counts even when the label has no frame and the title is drawn here.
    const Font font = label ? label->font() : Font::systemFont(15);
    const Rect content = bounds.inset(button.contentEdgeInsets());

    std::optional<AttributedString> title;
    if (drawsTitle) {
        // An attributed title wins over a plain one, and an empty plain title counts as none.
        if (auto attributed = button.currentAttributedTitle()) {
            title = std::move(attributed);
        } else if (auto plain = button.currentTitle(); plain && !plain->empty()) {
            title = AttributedString(*plain);
        }
    }
    // A missing title or image counts as zero wide, so the centring below serves either one alone
    // as well.
    const Size titleSize = title ? TextMeasurer::boundingSize(*title, font, 0, 1) : Size{};
    const Size imageSize = image ? image->size() : Size{};
    // Image and title are centred as one block, image first. In content from 0 to 100, an image 20
    // wide and a title 40 wide start at 20 and 40.
    double x = content.midX() - (titleSize.width + imageSize.width) / 2;
    if (image) {
        drawImage(cr, *image,
                  Rect(x, content.midY() - imageSize.height / 2, imageSize.width, imageSize.height)
                      .inset(button.imageEdgeInsets()),
                  ContentMode::ScaleToFill);
        x += imageSize.width;
    }
    if (title) {
        const Color fallback = button.buttonType() == ButtonType::Custom ? Color::whiteColor() : button.tintColor();
        const Color color = button.titleColor(button.state()).value_or(fallback);
        // The box reaches to the content's right edge when there is room, because the font's real
        // advances may exceed the measured width; left alignment still starts the title at `x`. In
        // the example above, the title 40 wide gets a box of 60.
        const Rect box = Rect(x, content.y(), std::max(titleSize.width, content.maxX() - x), content.height())
                             .inset(button.titleEdgeInsets());
        drawText(cr, *title, font, color, {box, TextAlignment::Left, 1, VerticalPlacement::Center});
    }
}

// The first type that matches draws, and subclasses count as their base. A view of any other type
// adds nothing here and shows just its background, layers and subviews.
void drawContent(cairo_t* cr, const View& view) {
    if (const auto* label = dynamic_cast<const Label*>(&view)) {
        drawLabel(cr, *label);
    } else if (const auto* field = dynamic_cast<const TextField*>(&view)) {
        drawTextField(cr, *field);
    } else if (const auto* textView = dynamic_cast<const TextView*>(&view)) {
        drawTextView(cr, *textView);
    } else if (const auto* button = dynamic_cast<const Button*>(&view)) {
        drawButton(cr, *button);
    } else if (const auto* imageView = dynamic_cast<const ImageView*>(&view)) {
        const auto& image = imageView->isHighlighted() && imageView->highlightedImage() ? imageView->highlightedImage()
                                                                                        : imageView->image();
        if (image) {
            drawImage(cr, *image, imageView->bounds(), imageView->contentMode());
        }
    }
}

// --- Layers and the tree ----------------------------------------------------

// A shape layer's rectangles as the current path, with its fill rule.
void shapePath(cairo_t* cr, const ShapeLayer& shape) {
    cairo_new_path(cr);
    for (const auto& rect : shape.path()) {
        // The rectangles are relative to the shape's frame, so its origin is added to each.
        cairo_rectangle(cr, shape.frame().x() + rect.x(), shape.frame().y() + rect.y(), rect.width(), rect.height());
    }
    // The rule decides about overlaps: with even-odd, a small rectangle inside a large one leaves
    // a hole. It is context state and outlasts the path, so whoever calls this outside a group or
    // save must set it back.
    cairo_set_fill_rule(
        cr, shape.fillRule() == ShapeLayer::FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
}

void drawBorder(cairo_t* cr, const Layer& layer, Rect rect) {
    if (layer.borderWidth() <= 0) {
        return;
    }
    // The stroke is centred on its path, so the path moves in by half the width to keep the border
    // inside `rect`. For a width of 2 and a corner radius of 10 the path's radius is 9, and the
    // outer edge comes out at 10.
    const double half = layer.borderWidth() / 2;
    roundedRectangle(cr, rect.inset({half, half, half, half}), layer.cornerRadius() - half);
    setColor(cr, layer.borderColor());
    cairo_set_line_width(cr, layer.borderWidth());
    cairo_stroke(cr);
}

void drawSublayers(cairo_t* cr, const Layer& layer) {
    for (const auto& sublayer : layer.sublayers()) {
        if (sublayer->opacity() < 0.01) {
            continue;
        }
        cairo_save(cr);
        // Drawing into a group first lets background, shape and border fade as one picture;
        // painted singly at half opacity, the background would show through the border. Popping
        // the group also undoes the fill rule set by shapePath().
        cairo_push_group(cr);
        if (const auto& background = sublayer->backgroundColor()) {
            roundedRectangle(cr, sublayer->frame(), sublayer->cornerRadius());
            fillWith(cr, *background);
        }
        if (const auto* shape = dynamic_cast<const ShapeLayer*>(sublayer.get())) {
            shapePath(cr, *shape);
            setColor(cr, shape->fillColor());
            cairo_fill(cr);
        }
        drawBorder(cr, *sublayer, sublayer->frame());
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, sublayer->opacity());
        cairo_restore(cr);
    }
}

// Draws `view` and its subviews with the current origin at the top left of
// the view's frame.
void drawView(cairo_t* cr, const View& view) {
    const auto layer = view.existingLayer();
    // The two opacities multiply: 0.5 and 0.5 leave 0.25. Returning early leaves out the whole
    // subtree, not just this view.
    const double opacity = view.alpha() * (layer ? layer->opacity() : 1);
    if (view.isHidden() || opacity < 0.01) {
        return;
    }
    const Rect rect(0, 0, view.frame().width(), view.frame().height());
    const double radius = layer ? layer->cornerRadius() : 0;
    cairo_save(cr);
    const bool fades = opacity < 1;
    // A group needs a picture of its own to draw into, so only a view that is partly transparent
    // gets one.
    if (fades) {
        cairo_push_group(cr);
    }
    if (layer) {
        // A missing mask, or one that is not a shape layer, clips nothing.
        if (const auto* mask = dynamic_cast<const ShapeLayer*>(layer->mask().get())) {
            shapePath(cr, *mask);
            cairo_clip(cr);
            // The mask's rule would otherwise still hold for the fills and clips of this view and
            // its subviews.
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        }
    }
    // This clip adds to the mask's: only what lies inside both is drawn, the subviews and the
    // border included.
    if (view.clipsToBounds() || (layer && layer->masksToBounds())) {
        roundedRectangle(cr, rect, radius);
        cairo_clip(cr);
    }
    const auto& background = view.backgroundColor() ? view.backgroundColor()
                             : layer                ? layer->backgroundColor()
                                                    : std::nullopt;
    if (background) {
        roundedRectangle(cr, rect, radius);
        fillWith(cr, *background);
    }
    if (layer) {
        drawSublayers(cr, *layer);
    }
    drawContent(cr, view);
    const Rect bounds = view.bounds();
    for (const auto& subview : view.subviews()) {
        cairo_save(cr);
        // Subviews are placed in the bounds' coordinates, so a scrolled origin moves them: at
        // bounds y = 100, a subview at y = 120 is drawn 20 below the top.
        cairo_translate(cr, subview->frame().x() - bounds.x(), subview->frame().y() - bounds.y());
        drawView(cr, *subview);
        cairo_restore(cr);
    }
    if (layer) {
        // Drawn after the subviews, so that they cannot cover the border.
        drawBorder(cr, *layer, rect);
    }
    if (fades) {
        // Opacity is applied once, to the finished subtree, so overlapping subviews do not show
        // through one another.
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, opacity);
    }
    cairo_restore(cr);
}

// The keyboard over `window`: a block at its frame, then the input and
// accessory views its own window holds.
void drawKeyboard(cairo_t* cr, const Window& window) {
    auto& keyboard = Keyboard::shared();
    if (!keyboard.isVisible()) {
        return;
    }
    const auto keys = keyboard.window();
    // When the keyboard's own window is the one being rendered, drawView() has already drawn its
    // views.
    if (keys.get() == &window) {
        return;
    }
    const Point origin = window.frame().origin;
    const Rect frame = keyboard.frame();
    cairo_save(cr);
    // Both frames share one coordinate space while the picture starts at the window's corner: with
    // the window at y = 100, a keyboard at 500 is drawn at 400.
    cairo_rectangle(cr, frame.x() - origin.x, frame.y() - origin.y, frame.width(), frame.height());
    setColor(cr, kKeyboardColor);
    cairo_fill(cr);
    if (!keys->isHidden()) {
        cairo_translate(cr, keys->frame().x() - origin.x, keys->frame().y() - origin.y);
        // Draws the subviews one by one and not the window itself, whose background could
        // otherwise cover the block just filled.
        for (const auto& view : keys->subviews()) {
            cairo_save(cr);
            cairo_translate(cr, view->frame().x() - keys->bounds().x(), view->frame().y() - keys->bounds().y());
            drawView(cr, *view);
            cairo_restore(cr);
        }
    }
    cairo_restore(cr);
}

// Fixed rendering options: the same tree draws the same pixels every run.
void setDeterministicOptions(cairo_t* cr) {
    // This governs shapes only; text follows the font options below, so both have to be set.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
    FontOptions options(cairo_font_options_create());
    cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_subpixel_order(options.get(), CAIRO_SUBPIXEL_ORDER_DEFAULT);
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
    // Unrounded metrics keep the advances fractional, so the widths summed in drawText() match the
    // glyphs as drawn, squeezed lines included.
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
    // Cairo copies the options, so they may be released on return.
    cairo_set_font_options(cr, options.get());
}

// Cairo hands over the encoded picture in pieces, in order; `closure` must point to the Bytes that
// collect them.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<Bytes*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::optional<Error> renderWindowToPNG(const Window& window, const std::filesystem::path& path) {
    requireMainThread("renderWindowToPNG");
    // Rounded up so that a part pixel at the edge is kept: a window 320.5 wide makes a picture of
    // 321.
    const double width = std::ceil(window.frame().width());
    const double height = std::ceil(window.frame().height());
    if (width < 1 || height < 1 || width > kViewSnapshotMaximumDimension || height > kViewSnapshotMaximumDimension) {
        return failure(ViewSnapshotErrorCode::InvalidSize,
                       "The window's size " + describe(window.frame().size) + " is outside 1 to " +
                           std::to_string(kViewSnapshotMaximumDimension) + " points.");
    }
    // The first call loads the typefaces. Checking before anything is drawn stops cairo from
    // quietly using a default font, which would make pictures differ between machines.
    if (!typefaces().regular || !typefaces().bold) {
        return failure(ViewSnapshotErrorCode::FontUnavailable, std::string("The font files ") + kViewSnapshotFontFile +
                                                                   " and " + kViewSnapshotBoldFontFile +
                                                                   " cannot both be read.");
    }
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height)));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        return failure(ViewSnapshotErrorCode::DrawingFailed, "No picture of that size could be made.");
    }
    {
        Context context(cairo_create(surface.get()));
        cairo_t* cr = context.get();
        setDeterministicOptions(cr);
        // A new ARGB32 surface is transparent; painting it white gives the parts no view covers a
        // fixed colour.
        setColor(cr, Color::whiteColor());
        cairo_paint(cr);
        // The window's own origin is not applied, so the picture starts at its top left corner
        // wherever it stands. A hidden window leaves the picture white.
        drawView(cr, window);
        drawKeyboard(cr, window);
        // A cairo context keeps its first error and ignores later drawing, so this one check
        // covers all the calls above.
        if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
            return failure(ViewSnapshotErrorCode::DrawingFailed,
                           std::string("The window could not be drawn: ") + cairo_status_to_string(cairo_status(cr)));
        }
    }
    Bytes png;
    if (const auto status = cairo_surface_write_to_png_stream(surface.get(), appendBytes, &png);
        status != CAIRO_STATUS_SUCCESS) {
        return failure(ViewSnapshotErrorCode::DrawingFailed,
                       std::string("The picture could not be encoded: ") + cairo_status_to_string(status));
    }
    // The picture is complete in memory by now; each earlier failure returns before `path` is
    // touched.
    if (!writeFileAtomically(path, png)) {
        return failure(ViewSnapshotErrorCode::WriteFailed,
                       "The picture could not be written to " + path.string() + ".");
    }
    return std::nullopt;
}

}  // namespace platform::ui
