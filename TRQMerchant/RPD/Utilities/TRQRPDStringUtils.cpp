#include "TRQMerchant/RPD/Utilities/TRQRPDStringUtils.h"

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
