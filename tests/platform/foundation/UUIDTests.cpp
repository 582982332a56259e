/*
 * Checks that random UUIDs have the version 4 layout and do not repeat, that parsing accepts
 * either letter case but no other layout, and that ordering follows the bytes. Text and bytes are
 * tied together by parsing a known value, printing it and reading the printed form again.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "platform/foundation/UUID.h"

using platform::UUID;

namespace {

TEST(UUIDTest, RandomUUIDsAreUpperCaseVersion4AndDistinct) {
    // The third group must begin with 4, the version. The fourth must begin with 8, 9, A or B,
    // whose top two bits are 10, the variant.
    const std::regex form("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$");
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        const std::string text = UUID::random().uuidString();
        ASSERT_TRUE(std::regex_match(text, form)) << text;
        seen.insert(text);
    }
    // The set drops repeats, so a single duplicate would leave it at 999.
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(UUIDTest, ParsesEitherCaseAndPrintsUpperCase) {
    const auto parsed = UUID::fromString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->uuidString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(parsed->bytes()[0], 0xE6);
    EXPECT_EQ(parsed->bytes()[15], 0x5F);
    EXPECT_EQ(UUID::fromString("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), parsed);

    const UUID random = UUID::random();
    EXPECT_EQ(UUID::fromString(random.uuidString()), random);
}

// The last entry is 36 characters long, like a valid UUID, because a leading space makes up for
// the missing digit. Checking the length alone would let it through.
TEST(UUIDTest, RejectsOtherText) {
    const char* rejected[] = {
        "",
        "E621E1F8-C36C-495A-93FC-0C247A3E6E5",     // short
        "E621E1F8-C36C-495A-93FC-0C247A3E6E5F0",   // long
        "E621E1F8C36C495A93FC0C247A3E6E5F",        // no hyphens
        "E621E1F8-C36C-495A-93FC0-C247A3E6E5F",    // hyphen misplaced
        "G621E1F8-C36C-495A-93FC-0C247A3E6E5F",    // not hex
        "{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}",  // braces
        " E621E1F8-C36C-495A-93FC-0C247A3E6E5",
    };
    for (const char* text : rejected) {
        EXPECT_EQ(UUID::fromString(text), std::nullopt) << text;
    }
}

TEST(UUIDTest, OrdersByBytes) {
    // The first differing byte decides: byte 9 is 0 here and 1 in the other value, so the FF in
    // byte 15 has no effect.
    const auto low = UUID::fromString("00000000-0000-0000-0000-0000000000FF");
    const auto high = UUID::fromString("00000000-0000-0000-0001-000000000000");
    ASSERT_TRUE(low && high);
    EXPECT_LT(*low, *high);
    EXPECT_NE(*low, *high);
}

}  // namespace
