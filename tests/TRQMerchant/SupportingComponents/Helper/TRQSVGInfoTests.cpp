#include "TRQMerchant/SupportingComponents/Helper/TRQSVGInfo.h"

#include <string>

#include <gtest/gtest.h>

namespace {

platform::ui::Size sizeOf(const std::string& svg) { return TRQSVGInfo(platform::toBytes(svg)).imageSize(); }

TEST(TRQSVGInfoTest, ReadsTheFirstSVGElementsSize) {
    struct Case {
        std::string svg;
        double width;
        double height;
    };
    const double no = -1;
    for (const auto& c : {
             Case{R"(<svg width="100" height="50"/>)", 100, 50},
             // Numbers as the platform's string-to-double reads them.
             Case{R"(<svg width=" 100px" height="50.5mm"/>)", 100, 50.5},
             Case{R"(<svg width="+1.5e2" height=".5e"/>)", 150, 0.5},
             Case{R"(<svg width="100%" height="25%"/>)", 100, 25},
             // Anything that is no usable size leaves (-1, -1).
             Case{R"(<svg/>)", no, no},
             Case{R"(<svg width="100"/>)", no, no},
             // A viewBox alone is no size: the image is refused rather than guessed.
             Case{R"(<svg viewBox="0 0 40 20"/>)", no, no},
             Case{R"(<svg width="300" viewBox="-5,-5, 40,20"/>)", no, no},
             Case{R"(<svg width="0" height="50" viewBox="0 0 40 20"/>)", no, no},
             Case{R"(<svg width="100" height="-50"/>)", no, no},
             Case{R"(<svg width="NaN" height="50"/>)", no, no},
             Case{R"(<svg width="inf" height="50"/>)", no, no},
             Case{R"(<svg width="1e999" height="50"/>)", no, no},
             Case{R"(<svg width="1e-999" height="50"/>)", no, no},
             // Only the first "svg" element counts, wherever it is.
             Case{R"(<svg><svg width="10" height="10"/></svg>)", no, no},
             Case{R"(<svg width="1" height="2"><svg width="10" height="10"/></svg>)", 1, 2},
             Case{R"(<html><body><svg width="3" height="4"/></body></html>)", 3, 4},
             // Parsing stops there: what follows is never read.
             Case{R"(<svg width="5" height="6"><<<< not xml)", 5, 6},
             Case{R"(<<<<svg width="5" height="6"/>)", no, no},
             Case{"", no, no},
         }) {
        const auto size = sizeOf(c.svg);
        EXPECT_EQ(size.width, c.width) << c.svg;
        EXPECT_EQ(size.height, c.height) << c.svg;
    }
}

}  // namespace
