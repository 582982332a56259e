/*
 * Turns one JSON object into a card brand and answers number, format and security-code questions
 * from it. A table pairs schema keys with small setters; both the constructor and setValue store
 * through that table, so a new key needs one entry there. Storing a pattern also compiles it, and
 * matchesCardNumber later runs only the compiled form. The length questions rest on the first and
 * last entries of the stored length list, so that list has to be ascending. Number checks first
 * reduce the input to its digits, while the security-code checks count characters as typed.
 */
#include "TRQMerchant/RPD/Utilities/TRQRPDCardBrandDetails.h"

#include <algorithm>

#include "TRQMerchant/RPD/Utilities/TRQRPDKeyRules.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtilitiesConstants.h"
#include "TRVCore/Logger/RemoteLog.h"
#include "platform/foundation/Text.h"

namespace {

using Rule = TRQRPDKeyRule<TRQRPDCardBrandDetails>;

// Shared by the brands of the whole process and atomic, because separate brands can be built on
// different threads at once.
std::atomic<std::size_t> compilations{0};

// Keeps the order of the array and drops elements that asInteger gives no value for. Nothing is
// sorted here, although getCardNumberMinLength and getCardNumberMaxLength read the two ends of the
// result.
std::vector<std::int64_t> lengthsFrom(const nlohmann::json& value) {
    std::vector<std::int64_t> lengths;
    if (value.is_array()) {
        for (const auto& element : value) {
            if (auto length = platform::json::asInteger(element)) {
                lengths.push_back(*length);
            }
        }
    }
    return lengths;
}

// The array size is part of the type here, in kAllKeys and in getAllKeys(), so adding a rule means
// changing all of them together.
const std::array<Rule, 8> kRules{{
    {"id", [](TRQRPDCardBrandDetails& brand,
              const nlohmann::json& value) { brand.setIdentifier(trqrpd::stringValue(value)); }},
    {"name",
     [](TRQRPDCardBrandDetails& brand, const nlohmann::json& value) { brand.setName(trqrpd::stringValue(value)); }},
    {"patterns",
     [](TRQRPDCardBrandDetails& brand, const nlohmann::json& value) { brand.setPatterns(trqrpd::stringValue(value)); }},
    {"format",
     [](TRQRPDCardBrandDetails& brand, const nlohmann::json& value) { brand.setFormat(trqrpd::stringValue(value)); }},
    {"formatAsTyped", [](TRQRPDCardBrandDetails& brand,
                         const nlohmann::json& value) { brand.setFormatAsTyped(trqrpd::stringValue(value)); }},
    {"accountNumberLengths",
     [](TRQRPDCardBrandDetails& brand, const nlohmann::json& value) {
         // Without this test a value that is no array would come back from lengthsFrom as an empty
         // list and wipe the lengths already stored. An array without usable integers does replace
         // them with an empty list.
         if (value.is_array()) {
             brand.setAccountNumberLengths(lengthsFrom(value));
         }
     }},
    {"isLuhn",
     [](TRQRPDCardBrandDetails& brand, const nlohmann::json& value) {
         if (auto isLuhn = trqrpd::boolValue(value)) {
             brand.setIsLuhn(*isLuhn);
         }
     }},
    {"cvcLength",
     [](TRQRPDCardBrandDetails& brand, const nlohmann::json& value) {
         if (auto length = platform::json::asInteger(value)) {
             brand.setCvcLength(*length);
         }
     }},
}};

// Derived from the rules so the two cannot drift apart. It must stay below kRules: within a source
// file, such objects are initialised in the order of their definitions.
const std::array<const char*, 8> kAllKeys = [] {
    std::array<const char*, 8> keys{};
    std::transform(kRules.begin(), kRules.end(), keys.begin(), [](const Rule& rule) { return rule.key; });
    return keys;
}();

// The schema writes patterns between "/" delimiters and escapes backslashes
// as "%5C".
std::string compilablePattern(std::string_view patterns) {
    // Every separator is removed, not just the outer pair, so a pattern cannot contain a literal
    // slash. For example "/^4%5Cd/" becomes "^4%5Cd" here and "^4\d" after the next step.
    auto unslashed = platform::text::replacingOccurrences(patterns, kTRQRPDPathSeparator, "");
    return platform::text::replacingOccurrences(unslashed, "%5C", "\\");
}

// Only ASCII 0 to 9 survive, whatever the locale: "1234 56-78" gives "12345678".
std::string digitsOf(std::string_view text) {
    std::string digits;
    digits.reserve(text.size());
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            digits.push_back(c);
        }
    }
    return digits;
}

}  // namespace

TRQRPDCardBrandDetails::TRQRPDCardBrandDetails(const nlohmann::json& dictionary) {
    trqrpdFill<TRQRPDCardBrandDetails>(*this, dictionary, kRules);
}

std::shared_ptr<TRQRPDCardBrandDetails> TRQRPDCardBrandDetails::initWithDictionary(const nlohmann::json& dictionary) {
    if (!dictionary.is_object()) {
        return nullptr;
    }
    return std::make_shared<TRQRPDCardBrandDetails>(dictionary);
}

const std::array<const char*, 8>& TRQRPDCardBrandDetails::getAllKeys() { return kAllKeys; }

void TRQRPDCardBrandDetails::setValue(const nlohmann::json& value, std::string_view key) {
    if (value.is_null()) {
        return;
    }
    for (const auto& rule : kRules) {
        if (key == rule.key) {
            rule.apply(*this, value);
            return;
        }
    }
}

void TRQRPDCardBrandDetails::setPatterns(std::optional<std::string> patterns) {
    patterns_ = std::move(patterns);
    // The old pattern goes first, so clearing the text or failing to compile the new one never
    // leaves the brand matching by its previous pattern.
    compiledPattern_.reset();
    if (!patterns_) {
        return;
    }
    // Counts attempts, so a pattern that fails to compile is included. Relaxed order is enough
    // because no other data is published through this counter.
    compilations.fetch_add(1, std::memory_order_relaxed);
    // The schema is downloaded: its pattern runs under the engine's time limit.
    compiledPattern_ =
        platform::Regex::compile(compilablePattern(*patterns_), {.caseInsensitive = true, .limitMatchTime = true});
    // A new pattern may report its own time-out, even if the previous one already did.
    timeOutReported_ = false;
    // The message uses the id held at this moment; an id set after the pattern would appear as an
    // empty name.
    if (!compiledPattern_) {
        // Compiled once per brand, so this is said once; the brand is then
        // simply never detected.
        RemoteWarnLog(
            "TRQRPDCardBrandDetails", "setPatterns",
            "The pattern of card brand \"" + identifier_.value_or("") + "\" does not compile; it matches nothing");
    }
}

std::size_t TRQRPDCardBrandDetails::patternCompilationCount() { return compilations.load(std::memory_order_relaxed); }

bool TRQRPDCardBrandDetails::matchesCardNumber(std::string_view cardNumber) const {
    if (!compiledPattern_) {
        return false;
    }
    const bool matched = compiledPattern_->matches(cardNumber);
    // The exchange stands last so that the flag is set only by a real time-out. It returns the old
    // value, so when several threads time out together just one of them logs.
    if (!matched && compiledPattern_->timedOut() && !timeOutReported_.exchange(true)) {
        RemoteWarnLog(
            "TRQRPDCardBrandDetails", "matchesCardNumber",
            "The pattern of card brand \"" + identifier_.value_or("") + "\" ran out of time; it counts as no match");
    }
    return matched;
}

std::int64_t TRQRPDCardBrandDetails::getCardNumberMinLength() const {
    return accountNumberLengths_.empty() ? 0 : accountNumberLengths_.front();
}

std::int64_t TRQRPDCardBrandDetails::getCardNumberMaxLength() const {
    return accountNumberLengths_.empty() ? 0 : accountNumberLengths_.back();
}

std::int64_t TRQRPDCardBrandDetails::getCardCVVLength() const { return cvcLength_.value_or(0); }

std::string TRQRPDCardBrandDetails::trimCVVNumber(std::string_view cvv) const {
    const std::int64_t length = getCardCVVLength();
    // A negative length leaves the code untouched. With no length in the schema the limit is 0, so
    // any non-empty code is cut to an empty string. With a limit of 3, "1234" becomes "123".
    if (length < 0 || platform::text::length16(cvv) <= static_cast<std::size_t>(length)) {
        return std::string(cvv);
    }
    return platform::text::substring16(cvv, {0, static_cast<std::size_t>(length)});
}

std::string TRQRPDCardBrandDetails::formatCardNumberForBrand(std::string_view cardNumber) const {
    const std::string digits = digitsOf(cardNumber);
    const std::int64_t maxLength = getCardNumberMaxLength();
    // The grouping follows the id alone; the format strings of the schema play no part in it.
    const bool orlanda = identifier_ == kTRQRPDOrlandaIdKey;
    std::string formatted;
    formatted.reserve(digits.size() + digits.size() / 4 + 1);
    // The limit is compared as a signed value, so a brand without lengths, whose maximum is 0,
    // formats every number as an empty string.
    for (std::size_t i = 0; static_cast<std::int64_t>(i) < maxLength && i < digits.size(); ++i) {
        // Spaces go in before digits 4 and 10, counted from 0, for the 4-6-5 layout:
        // "123456789012345" becomes "1234 567890 12345". Otherwise "12345678" becomes "1234 5678".
        // Index 0 also counts as a group start in blocks of four, hence the test for i > 0 below.
        const bool groupStart = orlanda ? (i == 4 || i == 10) : (i % 4 == 0);
        if (groupStart && i > 0) {
            formatted.push_back(' ');
        }
        formatted.push_back(digits[i]);
    }
    return formatted;
}

TRQRPDCardNumberLengthValidation TRQRPDCardBrandDetails::validateCardLength(std::string_view cardNumber) const {
    const auto count = static_cast<std::int64_t>(digitsOf(cardNumber).size());
    if (count == 0) {
        return TRQRPDCardNumberLengthValidation::Empty;
    }
    // Tested before membership, so a number still being typed is reported as too short rather than
    // as a length that is not allowed.
    if (count < getCardNumberMinLength()) {
        return TRQRPDCardNumberLengthValidation::TooShort;
    }
    // The allowed lengths are a list, not a range: with 13, 16 and 19, a count of 17 lies between
    // the ends and is still refused. An empty list refuses every non-zero count.
    if (std::find(accountNumberLengths_.begin(), accountNumberLengths_.end(), count) == accountNumberLengths_.end()) {
        return TRQRPDCardNumberLengthValidation::LengthNotAllowed;
    }
    if (count <= getCardNumberMaxLength()) {
        return TRQRPDCardNumberLengthValidation::Valid;
    }
    return TRQRPDCardNumberLengthValidation::TooLong;
}

TRQRPDCardCVVLengthValidation TRQRPDCardBrandDetails::validateCardCVVLength(std::string_view cvv) const {
    if (cvv.empty()) {
        return TRQRPDCardCVVLengthValidation::Empty;
    }
    const auto count = static_cast<std::int64_t>(platform::text::length16(cvv));
    // With a length of 3, "12" is too short and "1234" too long. Without a length in the schema
    // the comparison is against 0, so any non-empty code is too long.
    if (count < getCardCVVLength()) {
        return TRQRPDCardCVVLengthValidation::TooShort;
    }
    if (count > getCardCVVLength()) {
        return TRQRPDCardCVVLengthValidation::TooLong;
    }
    return TRQRPDCardCVVLengthValidation::Valid;
}

bool TRQRPDCardBrandDetails::isLuhnValid(std::string_view cardNumber) {
    const std::string digits = digitsOf(cardNumber);
    if (digits.empty()) {
        return false;
    }
    int sum = 0;
    bool doubled = false;
    // Runs from the right because doubling starts at the second digit from the end, whatever the
    // length. For "18" the 8 counts as is and the 1 becomes 2; the sum of 10 is valid.
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        int digit = *it - '0';
        if (doubled) {
            digit *= 2;
            // Subtracting 9 equals adding the two digits of the product: 7 doubled is 14, and both
            // 14 - 9 and 1 + 4 give 5.
            if (digit > 9) {
                digit -= 9;
            }
        }
        sum += digit;
        doubled = !doubled;
    }
    return sum % 10 == 0;
}

bool TRQRPDCardBrandDetails::passesLuhnCheck(std::string_view cardNumber) const {
    // For a brand without the checksum the number is not looked at, so even text without digits
    // passes.
    return !isLuhn_ || isLuhnValid(cardNumber);
}
