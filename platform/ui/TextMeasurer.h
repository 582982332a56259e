// Text layout with a fixed, deterministic metric, for screens that size or
// hit-test text (header heights, the character under a tap):
//  - every character (grapheme cluster) advances half its font size;
//  - a line is 1.2 times the largest font size on it high;
//  - lines break at "\n" and, when a width is given, after the last space
//    that fits (a word longer than the line breaks between characters);
//    spaces at a line's end may overhang the width.
// A character's font is the string's font attribute there, else the
// default font given.
//
// Pure functions; any thread may call them.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/ui/AttributedString.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"

namespace platform::ui {

class TextMeasurer {
public:
    static constexpr double kAdvancePerPoint = 0.5;
    static constexpr double kLineHeightPerPoint = 1.2;

    struct Line {
        Range range;   // UTF-16 units, the ending "\n" included
        double y = 0;  // top of the line
        double width = 0;
        double height = 0;
    };
    struct Layout {
        std::vector<Line> lines;
        Size size;  // widest line (at most the width given) by the lines' total height
    };

    // Lays `text` out in lines at most `width` wide (unlimited when width
    // <= 0), keeping at most `maxLines` lines (all when 0).
    static Layout layout(const AttributedString& text, const Font& defaultFont, double width, int maxLines = 0);
    static Layout layout(std::string_view text, const Font& font, double width, int maxLines = 0);

    // The size `text` takes in a box `width` wide (unlimited when <= 0).
    static Size boundingSize(const AttributedString& text, const Font& defaultFont, double width, int maxLines = 0);
    static Size boundingSize(std::string_view text, const Font& font, double width, int maxLines = 0);

    // The index (UTF-16) of the character under `point` (in the text
    // box's coordinates) when the text is laid out `width` wide. Above the
    // text counts as the first line; left of a line as its first
    // character; right of a line's end as its last character, except on
    // the last line, where it, and anything below the text, answers
    // text.length(): no character.
    static std::size_t characterIndexAt(const AttributedString& text, const Font& defaultFont, double width,
                                        Point point);
};

}  // namespace platform::ui
