#include "platform/foundation/Regex.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

namespace {

using platform::Range;
using platform::Regex;

const std::string kEmoji = "\xF0\x9F\x98\x80";  // 2 UTF-16 units

std::shared_ptr<const Regex> compiled(std::string_view pattern, Regex::Options options = {}) {
    auto regex = Regex::compile(pattern, options);
    EXPECT_NE(regex, nullptr) << pattern;
    return regex;
}

TEST(RegexTest, InvalidPatternsGiveNull) {
    // The last one is an unbounded look-behind, which ICU rejects.
    for (const char* pattern : {"(", "[a-", "*a", "a{2,1}", "\\", "(?<=a+)b"}) {
        EXPECT_EQ(Regex::compile(pattern), nullptr) << pattern;
    }
}

TEST(RegexTest, SpeaksICUSyntax) {
    auto visa = compiled("^4");
    EXPECT_TRUE(visa->matches("4111111111111111"));
    EXPECT_FALSE(visa->matches("5111111111111111"));

    // Masking an e-mail's local part with bounded look-arounds.
    auto mask = compiled("(?<=.)[^@](?=[^@]*@)");
    EXPECT_EQ(mask->replacingMatches("john@example.com", "*"), "j***@example.com");

    auto classes = compiled("^[\\p{L}\\s]+$");
    EXPECT_TRUE(classes->matches("J\xC3\xA9r\xC3\xB4me Dupont"));
    EXPECT_FALSE(classes->matches("R2D2"));
}

TEST(RegexTest, Options) {
    EXPECT_FALSE(compiled("^visa$")->matches("VISA"));
    EXPECT_TRUE(compiled("^visa$", {.caseInsensitive = true})->matches("VISA"));

    EXPECT_FALSE(compiled("^b")->matches("a\nb"));
    EXPECT_TRUE(compiled("^b", {.anchorsMatchLines = true})->matches("a\nb"));

    EXPECT_FALSE(compiled("a.b")->matches("a\nb"));
    EXPECT_TRUE(compiled("a.b", {.dotMatchesLineSeparators = true})->matches("a\nb"));

    EXPECT_TRUE(compiled("a b # comment", {.allowCommentsAndWhitespace = true})->matchesEntire("ab"));
}

TEST(RegexTest, MatchesEntireNeedsTheWholeText) {
    auto threeDigits = compiled("\\d{3}");
    EXPECT_TRUE(threeDigits->matches("1234"));
    EXPECT_FALSE(threeDigits->matchesEntire("1234"));
    EXPECT_TRUE(threeDigits->matchesEntire("123"));
    EXPECT_FALSE(threeDigits->matchesEntire(""));
}

TEST(RegexTest, RangesCountUTF16UnitsOfTheOriginalText) {
    auto digits = compiled("(\\d)(\\d)");
    const auto match = digits->firstMatch(kEmoji + "ab12");
    ASSERT_TRUE(match);
    EXPECT_EQ(match->range, (Range{4, 2}));
    ASSERT_EQ(match->groups.size(), 3u);
    EXPECT_EQ(match->groups[0], match->range);
    EXPECT_EQ(match->groups[1], (Range{4, 1}));
    EXPECT_EQ(match->groups[2], (Range{5, 1}));
    EXPECT_EQ(match->rangeAt(3), (Range{Range::notFound, 0}));
    EXPECT_EQ(digits->numberOfCaptureGroups(), 2u);

    // A group that took no part in the match.
    const auto alternative = compiled("(a)|(b)")->firstMatch("b");
    ASSERT_TRUE(alternative);
    EXPECT_FALSE(alternative->groups[1].found());
    EXPECT_EQ(alternative->groups[2], (Range{0, 1}));

    EXPECT_FALSE(compiled("x")->firstMatch("abc"));
}

TEST(RegexTest, SearchInARangeIsIsolatedFromTheRestOfTheText) {
    auto afterAt = compiled("(?<=@)\\d");
    const std::string text = kEmoji + "@1";
    EXPECT_EQ(afterAt->firstMatch(text)->range, (Range{3, 1}));
    // The look-behind cannot see the "@" just before the range.
    EXPECT_FALSE(afterAt->firstMatch(text, Range{3, 1}));
    EXPECT_TRUE(afterAt->firstMatch(text, Range{2, 2}));
    // Nor can look-aheads and word boundaries see past either edge.
    EXPECT_FALSE(compiled("\\d(?=@)")->firstMatch("1@", Range{0, 1}));
    EXPECT_TRUE(compiled("\\b1")->firstMatch("a1", Range{1, 1}));

    // "^" and "$" match at the range's edges.
    EXPECT_EQ(compiled("^\\d$")->firstMatch("ab1cd", Range{2, 1})->range, (Range{2, 1}));

    // The match must lie inside the range; a range past the end is clamped.
    auto digit = compiled("\\d");
    EXPECT_EQ(digit->numberOfMatches("a1b2c3"), 3u);
    const auto inside = digit->allMatches("a1b2c3", Range{2, 3});
    ASSERT_EQ(inside.size(), 1u);
    EXPECT_EQ(inside[0].range, (Range{3, 1}));
    EXPECT_EQ(digit->numberOfMatches("a1b2c3", Range{4, 100}), 1u);
    EXPECT_EQ(digit->numberOfMatches("a1b2c3", Range{100, 1}), 0u);
}

TEST(RegexTest, ReplacingMatchesWithTemplates) {
    auto email = compiled("(\\w+)@(\\w+)");
    EXPECT_EQ(email->replacingMatches("me@host, you@there", "$2 at $1"), "host at me, there at you");

    // Only the matches inside the range change; the rest is kept, emoji too.
    auto digit = compiled("\\d");
    EXPECT_EQ(digit->replacingMatches(kEmoji + "111-222", Range{6, 3}, "x"), kEmoji + "111-xxx");
    EXPECT_EQ(digit->replacingMatches("abc", "x"), "abc");

    // A template naming a missing group changes nothing; an escaped one is
    // literal.
    EXPECT_EQ(digit->replacingMatches("a1", "$9"), "a1");
    EXPECT_EQ(digit->replacingMatches("a1", Regex::escapedTemplate("$9\\")), "a$9\\");
}

TEST(RegexTest, EscapedPatternMatchesLiterally) {
    const std::string literal = "a.b*c(d)[e]$^|+?{1}\\ #";
    auto regex = compiled(Regex::escapedPattern(literal));
    EXPECT_TRUE(regex->matchesEntire(literal));
    EXPECT_FALSE(regex->matchesEntire("axb*c(d)[e]$^|+?{1}\\ #"));
}

TEST(RegexTest, DeepBacktrackingFailsWithoutCrashing) {
    // Each repetition of the group leaves a backtrack point; ICU's stack limit
    // ends the search instead of the process.
    auto regex = compiled("(?:a|b)*c");
    EXPECT_FALSE(regex->matches(std::string(4'000'000, 'a')));
}

TEST(RegexTest, ALimitedMatchGivesUpInTimeAsNoMatch) {
    // Nested repetition backtracks through every split of the digits before
    // the space fails it: seconds for 26 digits, minutes for 30.
    const std::string text = std::string(30, '7') + " ";
    auto limited = compiled("^(\\d+)+$", {.limitMatchTime = true});
    using Clock = std::chrono::steady_clock;
    const std::pair<const char*, std::function<bool()>> searches[] = {
        {"matches", [&] { return limited->matches(text); }},
        {"matchesEntire", [&] { return limited->matchesEntire(text); }},
        {"allMatches", [&] { return !limited->allMatches(text).empty(); }},
        {"replacingMatches", [&] { return limited->replacingMatches(text, "x") != text; }},
    };
    for (const auto& [name, search] : searches) {
        SCOPED_TRACE(name);
        const auto began = Clock::now();
        EXPECT_FALSE(search());
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began);
        EXPECT_LT(took.count(), 1000);
    }
    EXPECT_TRUE(limited->timedOut());

    // Within the limit the pattern answers as always, and nothing times out.
    auto fresh = compiled("^(\\d+)+$", {.limitMatchTime = true});
    EXPECT_TRUE(fresh->matches(std::string(30, '7')));
    EXPECT_FALSE(fresh->matches("12 34"));
    EXPECT_FALSE(fresh->timedOut());
}

TEST(RegexTest, OneCompiledRegexServesManyThreads) {
    auto regex = compiled("(\\d+)-(\\d+)");
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                const std::string text = kEmoji + std::to_string(t) + "-" + std::to_string(i);
                const auto match = regex->firstMatch(text);
                if (!match || match->groups[2].location != 2 + std::to_string(t).size() + 1 ||
                    regex->replacingMatches(text, "$2-$1") != kEmoji + std::to_string(i) + "-" + std::to_string(t)) {
                    ++wrong;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
