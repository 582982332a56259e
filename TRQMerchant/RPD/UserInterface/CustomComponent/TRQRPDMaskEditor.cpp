#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDMaskEditor.h"

#include <cstddef>
#include <vector>

#include "platform/foundation/Text.h"

std::u32string TRQRPDMaskEditor::characters(std::string_view text) {
    const std::u16string units = platform::text::toUTF16(text);
    std::u32string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            out.push_back(0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (units[++i] - 0xDC00));
        } else {
            out.push_back(unit);
        }
    }
    return out;
}

std::string TRQRPDMaskEditor::utf8(std::u32string_view characters) {
    std::string out;
    out.reserve(characters.size());
    for (const char32_t c : characters) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

bool TRQRPDMaskEditor::isDigit(char32_t character) {
    if (character < 0x80) {
        return character >= U'0' && character <= U'9';
    }
    return !platform::text::decimalDigits(utf8(std::u32string_view(&character, 1))).empty();
}

std::string TRQRPDMaskEditor::stringWithNumberFormat(std::string_view text, std::string_view format,
                                                     std::string_view maskChar) {
    if (text.empty() || format.empty()) {
        return std::string(text);
    }
    const auto mask = characters(maskChar);
    if (mask.size() != 1) {
        return std::string(text);
    }
    return stringWithNumberFormat(text, characters(format), mask.front());
}

// The mask is read as groups of digit places, each closed by one separator;
// a text whose digits reach past the places of the first j groups gets the
// first j separators. The mask is extended by one more place and the digits
// by a sentinel "0", which the last step removes again: that is what makes
// a separator show as soon as the group before it is complete.
std::string TRQRPDMaskEditor::stringWithNumberFormat(std::string_view text, std::u32string_view format,
                                                     char32_t maskChar) {
    if (text.empty() || format.empty()) {
        return std::string(text);
    }
    std::vector<std::size_t> groups{0};
    std::u32string separators;
    std::size_t places = 0;
    for (const char32_t character : format) {
        if (character == maskChar) {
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

    auto digits = characters(platform::text::decimalDigits(text));
    digits.push_back(U'0');
    if (digits.size() > places) {
        digits.resize(places);
    }

    // The separators that show: each one whose groups before it hold fewer
    // places than there are digits.
    std::size_t shown = 0;
    for (std::size_t j = 1, before = groups[0]; j < groups.size() && before < digits.size(); ++j) {
        shown = j;
        before += groups[j];
    }

    std::u32string result;
    result.reserve(digits.size() + shown);
    std::size_t next = 0;
    for (std::size_t j = 0; j < shown; ++j) {
        for (std::size_t k = 0; k < groups[j]; ++k) {
            result.push_back(digits[next++]);
        }
        result.push_back(separators[j]);
    }
    // All but the last digit: the sentinel, or the digit that took its place.
    result.append(digits, next, digits.size() - next - 1);
    return utf8(result);
}
