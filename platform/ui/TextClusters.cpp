/*
 * Splits UTF-8 text into user-perceived characters by converting it to UTF-16 and walking ICU's
 * character boundaries, so ranges count UTF-16 units while each cluster carries its own UTF-8
 * copy. clusterRangeBefore() walks that list to find what a backspace removes.
 */
#include "platform/ui/TextClusters.h"

#include <memory>

#include <unicode/ubrk.h>

namespace platform::ui {

std::vector<TextCluster> textClusters(std::string_view text) {
    std::vector<TextCluster> clusters;
    std::u16string units = text::toUTF16(text);
    if (units.empty()) {
        return clusters;
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> breaks(
        ubrk_open(UBRK_CHARACTER, "", units.data(), static_cast<int32_t>(units.size()), &status), &ubrk_close);
    if (U_FAILURE(status) || !breaks) {
        // Fall back to one cluster per code point.
        std::size_t i = 0;
        while (i < units.size()) {
            // A high surrogate takes the next unit with it: U+1F600 is D83D DE00, so n is 2, while
            // a lone one at the end counts as 1.
            std::size_t n = (units[i] >= 0xD800 && units[i] < 0xDC00 && i + 1 < units.size()) ? 2 : 1;
            clusters.push_back({{i, n}, text::toUTF8(std::u16string_view(units).substr(i, n))});
            i += n;
        }
        return clusters;
    }
    int32_t start = ubrk_first(breaks.get());
    for (int32_t end = ubrk_next(breaks.get()); end != UBRK_DONE; start = end, end = ubrk_next(breaks.get())) {
        auto from = static_cast<std::size_t>(start);
        auto length = static_cast<std::size_t>(end - start);
        clusters.push_back({{from, length}, text::toUTF8(std::u16string_view(units).substr(from, length))});
    }
    return clusters;
}

Range clusterRangeBefore(std::string_view text, std::size_t position) {
    if (position == 0) {
        return {0, 0};
    }
    Range found{0, 0};
    for (const auto& cluster : textClusters(text)) {
        if (cluster.range.location >= position) {
            break;
        }
        found = cluster.range;
    }
    // For e plus a combining accent, one cluster {0, 2}, position 1 gives {0, 1}. A position past
    // the end gives the last cluster whole.
    if (found.end() > position) {
        // The position splits a cluster: remove up to the position only.
        return {found.location, position - found.location};
    }
    return found;
}

}  // namespace platform::ui
