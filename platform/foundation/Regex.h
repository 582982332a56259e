// Regular expressions with ICU's engine and syntax, the syntax the library's
// patterns (card-number prefixes, e-mail masks with look-behinds, password
// policies, phone formats) were written in.
//
// Text is UTF-8; every range, in and out, counts UTF-16 units of the text
// passed in (see Text.h), so an emoji before a match shifts it by 2.
//
// A compiled Regex is immutable: one instance may be used from any number of
// threads at once without outside locking (each call makes its own matcher).
//
// Searching "in a range" sees only the range, as if it were the whole text:
// matches lie inside it, "^" and "$" match at its edges, and look-behinds,
// look-aheads and "\b" do NOT see past its edges. (ICU's own region with
// opaque bounds would still show earlier text to look-behinds; a caller that
// wants that context must widen the range.) Ranges in results still count
// from the start of the whole text. A range past the end is clamped to it.
//
// Matching stops with "no match" instead of overflowing the stack when a
// pattern backtracks too deeply (ICU's backtrack stack limit).
//
// A pattern from downloaded content may backtrack for seconds on a short
// text (`^(\d+)+$` against 30 digits and a space); compiled with
// `limitMatchTime`, each search runs under ICU's time limit instead, and one
// that runs out of time counts as no match and marks the Regex timedOut().
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Text.h"

namespace platform {

struct RegexOptions {
    bool caseInsensitive = false;
    // "^" and "$" match at the start and end of every line.
    bool anchorsMatchLines = false;
    // "." also matches line terminators.
    bool dotMatchesLineSeparators = false;
    // Whitespace in the pattern is ignored and "#" starts a comment.
    bool allowCommentsAndWhitespace = false;
    // Each search, match or replacement stops after kRegexMatchTimeLimitSteps
    // steps of ICU's engine (some 50-100 ms) with no match. Off by default:
    // the library's own patterns are linear, and the log masks must never
    // give up on a card number.
    bool limitMatchTime = false;
};

// ICU's time limit for `limitMatchTime`, in steps of its match engine.
inline constexpr std::int32_t kRegexMatchTimeLimitSteps = 200;

struct RegexMatch {
    // The whole match.
    Range range;
    // The ranges of the match (index 0, equal to `range`) and of each capture
    // group (1...n), as the platform's match results number them. A group
    // that took no part in the match has location Range::notFound.
    std::vector<Range> groups;

    // groups[index], or {Range::notFound, 0} past the last group.
    Range rangeAt(std::size_t index) const;
};

class Regex {
public:
    using Options = RegexOptions;
    using Match = RegexMatch;

    // The compiled `pattern`, or nullptr when it is not a valid ICU pattern.
    // Never throws.
    static std::shared_ptr<const Regex> compile(std::string_view pattern, Options options = {});

    // `text` with every regex metacharacter escaped, for a pattern that must
    // match `text` literally.
    static std::string escapedPattern(std::string_view text);
    // `text` with "$" and "\" escaped, for a replacement template that must
    // insert `text` literally.
    static std::string escapedTemplate(std::string_view text);

    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    const std::string& pattern() const { return pattern_; }
    const Options& options() const { return options_; }
    std::size_t numberOfCaptureGroups() const;
    // True once a search with this pattern has run out of time (only with
    // `limitMatchTime`); a caller can report it once.
    bool timedOut() const { return timedOut_.load(std::memory_order_relaxed); }

    // True when the pattern matches somewhere in `text`.
    bool matches(std::string_view text) const;
    // True when the pattern matches the whole of `text` (a "MATCHES"
    // predicate).
    bool matchesEntire(std::string_view text) const;

    // The first match in `text` (or inside `range` of it), if any.
    std::optional<Match> firstMatch(std::string_view text) const;
    std::optional<Match> firstMatch(std::string_view text, Range range) const;

    // Every non-overlapping match, left to right.
    std::vector<Match> allMatches(std::string_view text) const;
    std::vector<Match> allMatches(std::string_view text, Range range) const;

    std::size_t numberOfMatches(std::string_view text) const;
    std::size_t numberOfMatches(std::string_view text, Range range) const;

    // `text` with each match inside `range` replaced by `replacementTemplate`,
    // where "$0"..."$n" (and "${name}") insert groups and "\" escapes the next
    // character; text outside the range is kept as it is. A template that
    // names a group the pattern lacks, or ends in a lone "\" or "$", leaves
    // `text` unchanged.
    std::string replacingMatches(std::string_view text, std::string_view replacementTemplate) const;
    std::string replacingMatches(std::string_view text, Range range, std::string_view replacementTemplate) const;

private:
    struct Compiled;
    Regex(std::string pattern, Options options, std::unique_ptr<Compiled> compiled);

    std::vector<Match> search(std::string_view text, std::optional<Range> range, std::size_t limit) const;

    std::string pattern_;
    Options options_;
    std::unique_ptr<Compiled> compiled_;
    mutable std::atomic<bool> timedOut_{false};
};

}  // namespace platform
