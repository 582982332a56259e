#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDMaskEditor.h"

#include <cstddef>

#include "platform/foundation/Text.h"

std::vector<std::string> TRQRPDMaskEditor::characters(std::string_view text) {
    const std::u16string units = platform::text::toUTF16(text);
    std::vector<std::string> out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size();) {
        const bool pair = i + 1 < units.size() && units[i] >= 0xD800 && units[i] <= 0xDBFF &&
                          units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF;
        const std::size_t length = pair ? 2 : 1;
        out.push_back(platform::text::toUTF8(std::u16string_view(units).substr(i, length)));
        i += length;
    }
    return out;
}

// The mask is read as groups of digit places, each closed by one separator;
// a text whose digits reach past the places of the first j groups gets the
// first j separators. The mask is extended by one more place and the digits
// by a sentinel "0", which the last step removes again: that is what makes
// a separator show as soon as the group before it is complete.
std::string TRQRPDMaskEditor::stringWithNumberFormat(std::string_view text, std::string_view format,
                                                     std::string_view maskChar) {
    if (text.empty() || format.empty()) {
        return std::string(text);
    }
    const auto mask = characters(maskChar);
    if (mask.size() != 1) {
        return std::string(text);
    }

    std::vector<std::size_t> groups{0};
    std::vector<std::string> separators;
    std::size_t places = 0;
    for (const auto& character : characters(format)) {
        if (character == mask.front()) {
            ++groups.back();
            ++places;
        } else {
            groups.push_back(0);
            separators.push_back(character);
        }
    }
    if (places == 0) {
        return std::string(text);
    }
    ++groups.back();  // the extra place of the extended mask
    ++places;

    auto digits = characters(platform::text::decimalDigits(text) + "0");
    if (digits.size() > places) {
        digits.resize(places);
    }

    // The separators that show: those whose groups before them hold fewer
    // digit places than there are digits.
    std::size_t shown = 0;
    for (std::size_t j = 1, before = groups[0]; j < groups.size() && before < digits.size(); ++j) {
        shown = j;
        before += groups[j];
    }

    std::string result;
    std::size_t next = 0;
    for (std::size_t j = 0; j < shown; ++j) {
        for (std::size_t k = 0; k < groups[j]; ++k) {
            result += digits[next++];
        }
        result += separators[j];
    }
    // All but the last digit: the sentinel, or the digit that took its place.
    for (; next + 1 < digits.size(); ++next) {
        result += digits[next];
    }
    return result;
}
