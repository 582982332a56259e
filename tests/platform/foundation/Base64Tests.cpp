#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/foundation/Base64.h"
#include "platform/foundation/Bytes.h"

using platform::base64Decode;
using platform::base64Encode;
using platform::Bytes;

namespace {

TEST(Base64Test, EncodesAndDecodesTheStandardVectors) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"{\"a\":1}", "eyJhIjoxfQ=="},
    };
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(base64Encode(std::string_view(plain)), encoded);
        EXPECT_EQ(base64Decode(encoded), platform::toBytes(plain)) << encoded;
    }
}

TEST(Base64Test, EveryByteValueRoundTripsWithoutLineBreaks) {
    Bytes all;
    for (int i = 0; i < 256 * 3; ++i) all.push_back(static_cast<std::uint8_t>(255 - i % 256));
    const std::string encoded = base64Encode(all);
    EXPECT_EQ(encoded.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(encoded.size(), all.size() / 3 * 4);
    EXPECT_EQ(base64Decode(encoded), all);
    // The two characters that differ from the URL-safe alphabet.
    EXPECT_EQ(base64Encode(Bytes{0xFB, 0xFF}), "+/8=");
    EXPECT_EQ(base64Decode("+/8="), (Bytes{0xFB, 0xFF}));
}

TEST(Base64Test, DecodingIsStrict) {
    const char* rejected[] = {
        "Zg=",       // length not a multiple of 4
        "Zg",        // missing padding
        "Zm9vY",     // stray character
        "Z===",      // three padding characters
        "====",      // padding alone
        "=Zg=",      // padding at the start
        "Zg==Zg==",  // padding in the middle
        "Zg=a",      // data after padding
        "Zm9v\n",    // line break
        "Zm9v\r\nYmFy",
        " Zm9v",  // white space
        "Zm9v YmFy",
        "Zm-v",  // URL-safe alphabet
        "Zm_v",
        "Zm9\x80",  // byte outside ASCII
    };
    for (const char* text : rejected) {
        EXPECT_EQ(base64Decode(text), std::nullopt) << text;
    }
    EXPECT_EQ(base64Decode(std::string_view("Zm\0v", 4)), std::nullopt);
    EXPECT_EQ(base64Decode(""), Bytes{});
}

TEST(Base64Test, UnusedTrailingBitsAreIgnored) {
    // "Zh==" carries bits beyond the one byte it encodes; accepted, as the
    // platform accepts it.
    EXPECT_EQ(base64Decode("Zh=="), platform::toBytes("f"));
    EXPECT_EQ(base64Decode("Zm9="), platform::toBytes("fo"));
}

}  // namespace
