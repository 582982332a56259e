/*
 * Turns text into lines of measured characters and answers sizes and hit tests from them.
 * glyphsOf() gives a character its advance and font size, layout() packs those into lines in one
 * pass, and the other calls are built on layout(), so a tap is resolved against the same line
 * breaks that gave the size. No state is kept between calls, which is why characterIndexAt()
 * measures the text again.
 */
#include "platform/ui/TextMeasurer.h"

#include <algorithm>

#include "platform/ui/TextClusters.h"

namespace platform::ui {

namespace {

struct Glyph {
    Range range;
    double advance;
    double size;
    bool isSpace;
    bool isNewline;
};

std::vector<Glyph> glyphsOf(const AttributedString& text, const Font& defaultFont) {
    std::vector<Glyph> glyphs;
    for (const auto& cluster : textClusters(text.string())) {
        double size = defaultFont.pointSize();
        if (auto font = text.attribute(kFontAttributeName, cluster.range.location)) {
            if (auto* f = std::get_if<Font>(&*font)) {
                size = f->pointSize();
            }
        }
        // A newline advances nothing but keeps its font size, so a blank line still has height. A
        // "\r\n" cluster counts as one newline and ends one line.
        bool newline = cluster.text == "\n" || cluster.text == "\r\n" || cluster.text == "\r";
        bool space = cluster.text == " " || cluster.text == "\t";
        glyphs.push_back({cluster.range, newline ? 0 : size * TextMeasurer::kAdvancePerPoint, size, space, newline});
    }
    return glyphs;
}

}  // namespace

// Greedy wrapping. At size 10 a character advances 5, so "ab cd" in width 20 reaches x = 20 with
// "c"; "d" would make 25, so the line ends after the space ("ab ", width 15) and "cd" starts the
// next one at y = 12.
TextMeasurer::Layout TextMeasurer::layout(const AttributedString& text, const Font& defaultFont, double width,
                                          int maxLines) {
    Layout result;
    auto glyphs = glyphsOf(text, defaultFont);
    if (glyphs.empty()) {
        return result;
    }
    bool limited = width > 0;
    double y = 0;
    std::size_t lineStart = 0;  // glyph index
    auto emit = [&](std::size_t from, std::size_t to) {
        Line line;
        line.y = y;
        double maxSize = 0;
        double x = 0;
        for (std::size_t i = from; i < to; ++i) {
            x += glyphs[i].advance;
            maxSize = std::max(maxSize, glyphs[i].size);
        }
        // The empty line after a final newline has no glyph to measure, so it takes the default
        // font's height.
        if (from == to) {
            maxSize = defaultFont.pointSize();
        }
        line.range = from < to
                         ? Range{glyphs[from].range.location, glyphs[to - 1].range.end() - glyphs[from].range.location}
                         : Range{text.length(), 0};
        // Spaces may run past the width, so the reported width is capped.
        line.width = limited ? std::min(x, width) : x;
        line.height = maxSize * kLineHeightPerPoint;
        y += line.height;
        result.lines.push_back(line);
    };

    double x = 0;
    std::size_t breakAfter = 0;  // glyph index after the last space on the line; 0 when none
    double xAtBreak = 0;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const auto& g = glyphs[i];
        if (g.isNewline) {
            emit(lineStart, i + 1);
            lineStart = i + 1;
            x = 0;
            breakAfter = 0;
            continue;
        }
        // A space doesn't wrap, and a line keeps at least one glyph, so even a width narrower than
        // one character makes progress.
        if (limited && !g.isSpace && x + g.advance > width && i > lineStart) {
            if (breakAfter > lineStart) {
                emit(lineStart, breakAfter);
                lineStart = breakAfter;
                // The part of the word already passed moves down with its advance: in the example
                // above, 20 - 15 leaves 5 for "c".
                x -= xAtBreak;
            } else {
                emit(lineStart, i);
                lineStart = i;
                x = 0;
            }
            breakAfter = 0;
        }
        x += g.advance;
        if (g.isSpace) {
            breakAfter = i + 1;
            xAtBreak = x;
        }
    }
    // Emits the rest of the text, or an empty line when the text ends in a newline: "a\n" has two
    // lines.
    if (lineStart < glyphs.size() || glyphs.back().isNewline) {
        emit(lineStart, glyphs.size());
    }
    // Cut before the size is worked out, so dropped lines add to neither width nor height.
    if (maxLines > 0 && result.lines.size() > static_cast<std::size_t>(maxLines)) {
        result.lines.resize(static_cast<std::size_t>(maxLines));
    }
    for (const auto& line : result.lines) {
        result.size.width = std::max(result.size.width, line.width);
        result.size.height = line.y + line.height;
    }
    return result;
}

TextMeasurer::Layout TextMeasurer::layout(std::string_view text, const Font& font, double width, int maxLines) {
    return layout(AttributedString(std::string(text)), font, width, maxLines);
}

Size TextMeasurer::boundingSize(const AttributedString& text, const Font& defaultFont, double width, int maxLines) {
    return layout(text, defaultFont, width, maxLines).size;
}

Size TextMeasurer::boundingSize(std::string_view text, const Font& font, double width, int maxLines) {
    return layout(text, font, width, maxLines).size;
}

std::size_t TextMeasurer::characterIndexAt(const AttributedString& text, const Font& defaultFont, double width,
                                           Point point) {
    auto laidOut = layout(text, defaultFont, width);
    if (laidOut.lines.empty()) {
        return text.length();
    }
    std::size_t lineIndex = 0;
    while (lineIndex < laidOut.lines.size() &&
           point.y >= laidOut.lines[lineIndex].y + laidOut.lines[lineIndex].height) {
        ++lineIndex;
    }
    if (lineIndex == laidOut.lines.size()) {
        return text.length();
    }
    const auto& line = laidOut.lines[lineIndex];
    bool lastLine = lineIndex + 1 == laidOut.lines.size();
    auto glyphs = glyphsOf(text, defaultFont);
    double x = 0;
    std::size_t lastInLine = line.range.location;
    for (const auto& g : glyphs) {
        if (g.range.location < line.range.location) {
            continue;
        }
        if (g.range.location >= line.range.end()) {
            break;
        }
        lastInLine = g.range.location;
        // At size 10, x = 7 on "ab" passes "a" (0 to 5) and hits "b", index 1. A newline has no
        // width to hit: a tap to the right of "ab" in "ab\ncd" falls through the loop and answers
        // 2, the newline's index.
        if (point.x < x + g.advance && !g.isNewline) {
            return g.range.location;
        }
        x += g.advance;
    }
    return lastLine ? text.length() : lastInLine;
}

}  // namespace platform::ui
