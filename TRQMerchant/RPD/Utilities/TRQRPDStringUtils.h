// String helpers of the express layer and its screens.
//
// Thread safety: pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class TRQRPDStringUtils {
public:
    TRQRPDStringUtils() = delete;

    // The ASCII digits "0" to "9" of `text`, in order; every other
    // character (spaces, signs, brackets, dashes, letters, other scripts'
    // digits) is dropped. A text without digits gives the empty string.
    static std::string trimSpecialCharecterForMobile(std::string_view text);
    // Nothing stays nothing.
    static std::optional<std::string> trimSpecialCharecterForMobile(const std::optional<std::string>& text);
};
