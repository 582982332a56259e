// The user-perceived characters (extended grapheme clusters) of a text,
// with their UTF-16 ranges: what one key press inserts and one backspace
// removes ("é" as e + accent, a flag, an emoji with a skin tone are one
// each), and what the text measurer lays out.
//
// Pure functions; any thread may call them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Text.h"

namespace platform::ui {

struct TextCluster {
    Range range;       // UTF-16 units
    std::string text;  // UTF-8
};

// The clusters of `text` in order; none for an empty text.
std::vector<TextCluster> textClusters(std::string_view text);

// The range of the cluster that ends at or contains the unit before
// `position` (the character a backspace at `position` removes); an empty
// range at 0 when `position` is 0.
Range clusterRangeBefore(std::string_view text, std::size_t position);

}  // namespace platform::ui
