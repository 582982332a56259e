// String helpers of the express layer and its screens: trimming, digit tests
// and the as-you-type shaping of card numbers, expiry dates and CVVs. Every
// length and position counts UTF-16 code units, as the text fields do.
//
// Thread safety: pure functions; any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

class TRQRPDStringUtils {
public:
    TRQRPDStringUtils() = delete;

    // `text` without spaces (any Unicode space separator) and tabs at either
    // end; line breaks stay.
    static std::string trimmedText(std::string_view text);
    // True when every character is one of "0123456789"; the empty text is
    // numeric.
    static bool isNumeric(std::string_view text);
    // True when `text` begins with "0".
    static bool hasLeadingZero(std::string_view text);

    // The ASCII digits "0" to "9" of `text`, in order; every other
    // character (spaces, signs, brackets, dashes, letters, other scripts'
    // digits) is dropped. A text without digits gives the empty string.
    static std::string trimSpecialCharecterForMobile(std::string_view text);
    // Nothing stays nothing.
    static std::optional<std::string> trimSpecialCharecterForMobile(const std::optional<std::string>& text);

    // Four or more characters become the first three; shorter text is kept.
    static std::string CVVStringTrimming(std::string_view text);
    // The first `maxDigits` decimal digits of `text` (any script's; every
    // other character dropped) in groups of four separated by single spaces.
    static std::string formatCardNumber(std::string_view text, std::size_t maxDigits);
    // The expiry as it is typed, shaped to month, "/", year: "5" gives "05/",
    // "12" gives "12/", "13" gives "1", "123" gives "12/3", "12/345" gives
    // "12/34".
    static std::string expiryDateStringTrimming(std::string_view text);
};
