#include "TRQMerchant/RPD/Utilities/TRQRPDStringUtils.h"

#include <gtest/gtest.h>

namespace {

TEST(TRQRPDStringUtilsTest, KeepsOnlyTheAsciiDigitsInOrder) {
    const struct {
        const char* text;
        const char* digits;
    } cases[] = {
        {"+1 (555) 123-4567", "15551234567"},
        {"0044 7700 900123", "00447700900123"},
        {"abc", ""},
        {"", ""},
        {"\u0661\u0662\u0663 45", "45"},  // other scripts' digits are not sent
        {"12\xc3\xa9"
         "34",
         "1234"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TRQRPDStringUtils::trimSpecialCharecterForMobile(std::string_view(c.text)), c.digits) << c.text;
    }
    EXPECT_EQ(TRQRPDStringUtils::trimSpecialCharecterForMobile(std::optional<std::string>()), std::nullopt);
    EXPECT_EQ(TRQRPDStringUtils::trimSpecialCharecterForMobile(std::optional<std::string>("(0) 1")), "01");
}

}  // namespace
