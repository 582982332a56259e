#include "TRQMerchant/RPD/Utilities/TRQRPDStringUtils.h"

#include <algorithm>
#include <iterator>

#include "TRQMerchant/RPD/Utilities/TRQRPDUtilitiesConstants.h"
#include "TRQMerchant/RPD/Validation/TRQRPDValidationConstants.h"
#include "platform/foundation/Text.h"

namespace {

bool isAsciiDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

// The integer a text starts with, read as the platform's intValue does:
// leading white space, an optional sign, then digits; 0 when there are none.
long long leadingInteger(std::u16string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && isAsciiDigit(text[i]) && value < 1'000'000'000LL; ++i) {
        value = value * 10 + (text[i] - u'0');
    }
    return negative ? -value : value;
}

bool isLeadSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

// `count` units of `units`, or one less where the cut would split a pair.
std::size_t wholeCharacters(std::u16string_view units, std::size_t count) {
    if (count >= units.size()) {
        return units.size();
    }
    return count > 0 && isLeadSurrogate(units[count - 1]) ? count - 1 : count;
}

// `digits` with the separator after its first two units (after the third
// when the second begins a pair, so no character is cut).
std::u16string withSeparatorAfterMonth(std::u16string_view digits) {
    std::size_t month = std::min<std::size_t>(kTRQRPDExpiryMonthLength, digits.size());
    if (month > 0 && month < digits.size() && isLeadSurrogate(digits[month - 1])) {
        ++month;
    }
    std::u16string shaped(digits.substr(0, month));
    shaped.push_back(u'/');
    shaped.append(digits.substr(month));
    return shaped;
}

}  // namespace

std::string TRQRPDStringUtils::trimmedText(std::string_view text) { return platform::text::trimmedSpacesAndTabs(text); }

bool TRQRPDStringUtils::isNumeric(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool TRQRPDStringUtils::hasLeadingZero(std::string_view text) { return !text.empty() && text.front() == '0'; }

std::string TRQRPDStringUtils::trimSpecialCharecterForMobile(std::string_view text) {
    std::string digits;
    for (const char character : text) {
        if (character >= '0' && character <= '9') {
            digits.push_back(character);
        }
    }
    return digits;
}

std::optional<std::string> TRQRPDStringUtils::trimSpecialCharecterForMobile(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    return trimSpecialCharecterForMobile(std::string_view(*text));
}

std::string TRQRPDStringUtils::CVVStringTrimming(std::string_view text) {
    if (platform::text::length16(text) < static_cast<std::size_t>(kTRQRPDCVVMaxLength)) {
        return std::string(text);
    }
    return platform::text::substring16(text, {0, static_cast<std::size_t>(kTRQRPDCVVMinLength)});
}

std::string TRQRPDStringUtils::formatCardNumber(std::string_view text, std::size_t maxDigits) {
    const std::string digits = platform::text::decimalDigits(text);
    std::string grouped;
    std::size_t count = 0;
    for (std::size_t i = 0; i < digits.size();) {
        // Each digit is one code point; copy its bytes whole.
        std::size_t end = i + 1;
        while (end < digits.size() && (static_cast<unsigned char>(digits[end]) & 0xC0) == 0x80) {
            ++end;
        }
        if (count == maxDigits) {
            break;
        }
        if (count > 0 && count % 4 == 0) {
            grouped.push_back(' ');
        }
        grouped.append(digits, i, end - i);
        ++count;
        i = end;
    }
    return grouped;
}

std::string TRQRPDStringUtils::expiryDateStringTrimming(std::string_view text) {
    const std::u16string typed = platform::text::toUTF16(text);
    std::u16string digits;
    std::copy_if(typed.begin(), typed.end(), std::back_inserter(digits), [](char16_t unit) { return unit != u'/'; });
    if (digits.empty()) {
        return "";
    }
    // One digit is shaped from the digits, not the typed text, so a "1/" left
    // by an edit does not gain a second separator.
    if (digits.size() == 1) {
        if (digits == u"0" || digits == u"1") {
            return platform::text::toUTF8(digits);
        }
        return platform::text::toUTF8(u"0" + digits + u"/");
    }
    if (typed.size() == 2) {
        const long long month = leadingInteger(typed);
        if (month >= 1 && month <= kTRQRPDExpiryMonthNumber) {
            return platform::text::toUTF8(typed + u"/");
        }
        return platform::text::toUTF8(typed.substr(0, wholeCharacters(typed, 1)));
    }
    if (typed.size() == 3 || typed.size() == 4) {
        return platform::text::toUTF8(withSeparatorAfterMonth(digits));
    }
    const std::u16string_view kept =
        std::u16string_view(digits).substr(0, wholeCharacters(digits, kTRQRPDExpiryDateMaxLength));
    return platform::text::toUTF8(withSeparatorAfterMonth(kept));
}
