/*
 * Wraps ICU regular expressions for UTF-8 callers. Compiling turns the options into ICU flags and
 * stores the pattern with its group count and time limit; each search, whole-text match or
 * replacement then converts its text to UTF-16 in a Subject and makes a new matcher over it.
 * Ranges going in and out count UTF-16 units of the whole text, not bytes. If no matcher can be
 * made or time runs out, matching finds nothing and replacing returns the text unchanged; running
 * out of time also sets timedOut_.
 */
#include "platform/foundation/Regex.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace platform {

// Filled in by compile() and only read afterwards; the state of a match lives in the matcher made
// for that call.
struct Regex::Compiled {
    std::unique_ptr<icu::RegexPattern> pattern;
    int32_t groupCount = 0;
    int32_t timeLimit = 0;  // steps; 0 is none
};

namespace {

// The part of the text ICU searches: the UTF-16 units of the range only, so
// that look-behinds cannot see text before it (ICU's opaque region bounds
// hide later text from look-aheads but still show earlier text to
// look-behinds). `offset` maps its indexes back to the whole text. The
// matcher keeps a reference to `string`, which aliases `whole`, so the
// object must outlive the matcher and not move.
struct Subject {
    Subject(std::string_view text, std::optional<Range> range) : whole(text::toUTF16(text)) {
        const std::size_t size = whole.size();
        const Range r = range.value_or(Range{0, size});
        offset = std::min(r.location, size);
        // Compared with the space left rather than by adding first, so a huge length cannot
        // overflow the sum. For 10 units, location 4 and length 20 give end 10 and length 6;
        // location 15 gives offset 10 and length 0.
        const std::size_t end = r.length > size - offset ? size : offset + r.length;
        length = end - offset;
        // ICU string lengths are int32_t; a longer range leaves usable false, and makeMatcher()
        // then returns null.
        if (length <= INT32_MAX) {
            // Makes a read-only alias without copying; false says that the units need not end in a
            // NUL. The member whole is declared before string, so it is destroyed after it.
            string.setTo(false, whole.data() + offset, static_cast<int32_t>(length));
            usable = true;
        }
    }
    Subject(const Subject&) = delete;
    Subject& operator=(const Subject&) = delete;

    std::u16string whole;
    std::size_t offset = 0;
    std::size_t length = 0;
    icu::UnicodeString string;
    bool usable = false;
};

// `timeLimit` in ICU's steps; 0 is none.
std::unique_ptr<icu::RegexMatcher> makeMatcher(const icu::RegexPattern& pattern, int32_t timeLimit,
                                               const Subject& subject) {
    if (!subject.usable) {
        return nullptr;
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(subject.string, status));
    // The status is tested first because a failed matcher() call may leave no matcher to set a
    // limit on.
    if (timeLimit > 0 && U_SUCCESS(status)) {
        matcher->setTimeLimit(timeLimit, status);
    }
    if (U_FAILURE(status)) {
        return nullptr;
    }
    return matcher;
}

Range groupRange(const icu::RegexMatcher& matcher, int32_t group, std::size_t offset) {
    UErrorCode status = U_ZERO_ERROR;
    const int64_t start = matcher.start64(group, status);
    const int64_t end = matcher.end64(group, status);
    // ICU reports -1 for a group that took no part in the match: when (a)|(b) matches "b", group 1
    // is not found and group 2 has a range.
    if (U_FAILURE(status) || start < 0 || end < start) {
        return {Range::notFound, 0};
    }
    // With offset 4, an ICU match from 2 to 5 becomes location 6, length 3 in the whole text.
    return {static_cast<std::size_t>(start) + offset, static_cast<std::size_t>(end - start)};
}

}  // namespace

Range RegexMatch::rangeAt(std::size_t index) const {
    return index < groups.size() ? groups[index] : Range{Range::notFound, 0};
}

Regex::Regex(std::string pattern, Options options, std::unique_ptr<Compiled> compiled)
    : pattern_(std::move(pattern)), options_(options), compiled_(std::move(compiled)) {}

Regex::~Regex() = default;

std::shared_ptr<const Regex> Regex::compile(std::string_view pattern, Options options) {
    uint32_t flags = 0;
    if (options.caseInsensitive) {
        flags |= UREGEX_CASE_INSENSITIVE;
    }
    if (options.anchorsMatchLines) {
        flags |= UREGEX_MULTILINE;
    }
    if (options.dotMatchesLineSeparators) {
        flags |= UREGEX_DOTALL;
    }
    if (options.allowCommentsAndWhitespace) {
        flags |= UREGEX_COMMENTS;
    }
    const std::u16string units = text::toUTF16(pattern);
    // ICU takes the length as int32_t, so a longer pattern is refused with null, as a syntax error
    // is.
    if (units.size() > INT32_MAX) {
        return nullptr;
    }
    const icu::UnicodeString source(units.data(), static_cast<int32_t>(units.size()));
    UParseError parseError;
    UErrorCode status = U_ZERO_ERROR;
    auto compiled = std::make_unique<Compiled>();
    compiled->pattern.reset(icu::RegexPattern::compile(source, flags, parseError, status));
    if (U_FAILURE(status) || !compiled->pattern) {
        return nullptr;
    }
    // Only a matcher tells the number of groups.
    const icu::UnicodeString empty;
    // The matcher refers to its input instead of copying it, so the empty string is a named
    // variable that outlives the probe.
    const std::unique_ptr<icu::RegexMatcher> probe(compiled->pattern->matcher(empty, status));
    if (U_FAILURE(status) || !probe) {
        return nullptr;
    }
    compiled->groupCount = probe->groupCount();
    compiled->timeLimit = options.limitMatchTime ? kRegexMatchTimeLimitSteps : 0;
    return std::shared_ptr<const Regex>(new Regex(std::string(pattern), options, std::move(compiled)));
}

std::string Regex::escapedPattern(std::string_view text) {
    static constexpr std::string_view kSpecial = "\\^$.|?*+()[]{}-/#&~ \t\n\r\f\v";
    std::string out;
    for (char c : text) {
        if (kSpecial.find(c) != std::string_view::npos) {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    return out;
}

std::string Regex::escapedTemplate(std::string_view text) {
    std::string out;
    for (char c : text) {
        // A backslash and '$' are the characters ICU treats specially in a replacement template;
        // "$5" becomes "\$5" and is inserted as plain text.
        if (c == '\\' || c == '$') {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    return out;
}

std::size_t Regex::numberOfCaptureGroups() const { return static_cast<std::size_t>(compiled_->groupCount); }

std::vector<Regex::Match> Regex::search(std::string_view text, std::optional<Range> range, std::size_t limit) const {
    std::vector<Match> found;
    const Subject subject(text, range);
    const auto matcher = makeMatcher(*compiled_->pattern, compiled_->timeLimit, subject);
    if (!matcher) {
        return found;
    }
    const int32_t groups = compiled_->groupCount;
    UErrorCode status = U_ZERO_ERROR;
    // The limit is tested before find(), so no further search is made once enough matches are
    // found. ICU moves on after an empty match, so a pattern that matches nothing still reaches
    // the end.
    while (found.size() < limit && matcher->find(status) && U_SUCCESS(status)) {
        Match match;
        match.range = groupRange(*matcher, 0, subject.offset);
        match.groups.reserve(static_cast<std::size_t>(groups) + 1);
        // Group 0 is the whole match, so groups holds one entry more than the pattern's capture
        // groups, and rangeAt(0) equals range.
        for (int32_t g = 0; g <= groups; ++g) {
            match.groups.push_back(groupRange(*matcher, g, subject.offset));
        }
        found.push_back(std::move(match));
    }
    if (status == U_REGEX_TIME_OUT) {
        timedOut_ = true;
        // Matches found before time ran out are dropped, so the caller does not take a partial
        // list for a full one; timedOut_ tells this from a plain lack of matches.
        found.clear();
    }
    return found;
}

bool Regex::matches(std::string_view text) const { return !search(text, std::nullopt, 1).empty(); }

bool Regex::matchesEntire(std::string_view text) const {
    const Subject subject(text, std::nullopt);
    const auto matcher = makeMatcher(*compiled_->pattern, compiled_->timeLimit, subject);
    if (!matcher) {
        return false;
    }
    UErrorCode status = U_ZERO_ERROR;
    // Unlike taking the first find() and comparing its length, this backtracks until the whole
    // text fits: a|ab matches all of "ab", although find() would stop at "a".
    const bool matched = matcher->matches(status);
    if (status == U_REGEX_TIME_OUT) {
        timedOut_ = true;
    }
    return U_SUCCESS(status) && matched;
}

std::optional<Regex::Match> Regex::firstMatch(std::string_view text) const {
    auto found = search(text, std::nullopt, 1);
    return found.empty() ? std::nullopt : std::optional<Match>(std::move(found.front()));
}

std::optional<Regex::Match> Regex::firstMatch(std::string_view text, Range range) const {
    auto found = search(text, range, 1);
    return found.empty() ? std::nullopt : std::optional<Match>(std::move(found.front()));
}

std::vector<Regex::Match> Regex::allMatches(std::string_view text) const {
    return search(text, std::nullopt, SIZE_MAX);
}

std::vector<Regex::Match> Regex::allMatches(std::string_view text, Range range) const {
    return search(text, range, SIZE_MAX);
}

std::size_t Regex::numberOfMatches(std::string_view text) const { return allMatches(text).size(); }

std::size_t Regex::numberOfMatches(std::string_view text, Range range) const { return allMatches(text, range).size(); }

std::string Regex::replacingMatches(std::string_view text, std::string_view replacementTemplate) const {
    // Depends on Range::notFound being at least as large as the text's length, which Subject then
    // cuts down to the end of the text.
    return replacingMatches(text, Range{0, Range::notFound}, replacementTemplate);
}

std::string Regex::replacingMatches(std::string_view text, Range range, std::string_view replacementTemplate) const {
    const Subject subject(text, range);
    const auto matcher = makeMatcher(*compiled_->pattern, compiled_->timeLimit, subject);
    if (!matcher) {
        return std::string(text);
    }
    const std::u16string templateUnits = text::toUTF16(replacementTemplate);
    const icu::UnicodeString replacement(templateUnits.data(), static_cast<int32_t>(templateUnits.size()));
    icu::UnicodeString replaced;
    UErrorCode status = U_ZERO_ERROR;
    bool any = false;
    while (matcher->find(status) && U_SUCCESS(status)) {
        // Appends the text since the previous match and then the expanded template. A template ICU
        // rejects, such as one naming a group the pattern lacks, sets status, and the original
        // text is returned.
        matcher->appendReplacement(replaced, replacement, status);
        if (U_FAILURE(status)) {
            return std::string(text);
        }
        any = true;
    }
    // A failed search (backtracking too deep, out of time) changes nothing
    // rather than part of the text.
    if (status == U_REGEX_TIME_OUT) {
        timedOut_ = true;
    }
    // Without a match the original bytes are returned, with no round trip through UTF-16.
    if (!any || U_FAILURE(status)) {
        return std::string(text);
    }
    matcher->appendTail(replaced);
    // Joined as UTF-16, so a pair the range's edge cut in two is whole again.
    const std::u16string_view whole(subject.whole);
    // The matcher saw just the range, so the text on either side is added here. Replacing X by "-"
    // in "aXbXc" over location 2, length 2 joins "aX", "b-" and "c" into "aXb-c".
    std::u16string out(whole.substr(0, subject.offset));
    out.append(replaced.getBuffer(), static_cast<std::size_t>(replaced.length()));
    out.append(whole.substr(subject.offset + subject.length));
    return text::toUTF8(out);
}

}  // namespace platform
