// One card brand of the card-brand schema: its id, display name, the pattern
// that recognises its numbers, its display format, allowed number lengths and
// security-code length; answers the length, format and security-code
// questions of the express card forms.
//
// The pattern is compiled once, when it is set. A pattern that does not
// compile matches nothing; it is logged once and never throws. Matching runs
// under the regular-expression engine's time limit, since the schema is
// downloaded: a match that runs out of time is no match, logged once.
//
// Thread safety: after building, every const member may be called from any
// thread at once. Setters are for building and must not race with readers.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/Regex.h"

// The result of validateCardLength().
enum class TRQRPDCardNumberLengthValidation : std::int64_t {
    Valid = 0,
    TooShort = 1,
    TooLong = 2,
    LengthNotAllowed = 3,
    Empty = 4,
};

// The result of validateCardCVVLength().
enum class TRQRPDCardCVVLengthValidation : std::int64_t {
    Valid = 0,
    TooShort = 1,
    TooLong = 2,
    Empty = 3,
};

class TRQRPDCardBrandDetails {
public:
    TRQRPDCardBrandDetails() = default;
    // Every key of getAllKeys() that `dictionary` holds with a non-null value
    // of the right type; anything but an object sets nothing.
    explicit TRQRPDCardBrandDetails(const nlohmann::json& dictionary);
    TRQRPDCardBrandDetails(const TRQRPDCardBrandDetails&) = delete;
    TRQRPDCardBrandDetails& operator=(const TRQRPDCardBrandDetails&) = delete;

    // The brand of a JSON object; nullptr when `dictionary` is not one.
    static std::shared_ptr<TRQRPDCardBrandDetails> initWithDictionary(const nlohmann::json& dictionary);

    // The schema keys of a brand: "id", "name", "patterns", "format",
    // "formatAsTyped", "accountNumberLengths", "isLuhn", "cvcLength".
    static const std::array<const char*, 8>& getAllKeys();

    // Stores `value` in the field of the schema key `key` ("id" goes to
    // identifier). A null, a value of the wrong type or an unknown key
    // changes nothing.
    void setValue(const nlohmann::json& value, std::string_view key);

    // The first and the last allowed length; 0 when there are none.
    std::int64_t getCardNumberMinLength() const;
    std::int64_t getCardNumberMaxLength() const;
    // The security-code length; 0 when the schema gives none.
    std::int64_t getCardCVVLength() const;

    // The first getCardCVVLength() characters of a longer code; a code of
    // that length or shorter as it is.
    std::string trimCVVNumber(std::string_view cvv) const;
    // The digits of `cardNumber`, at most getCardNumberMaxLength() of them,
    // grouped 4-6-5 for "orlanda" and in blocks of four otherwise.
    std::string formatCardNumberForBrand(std::string_view cardNumber) const;
    // The count of digits of `cardNumber` (other characters ignored) checked
    // against the allowed lengths.
    TRQRPDCardNumberLengthValidation validateCardLength(std::string_view cardNumber) const;
    // The characters of `cvv`, digits or not, against the security-code length.
    TRQRPDCardCVVLengthValidation validateCardCVVLength(std::string_view cvv) const;

    // The Luhn (mod 10) checksum over the digits of `cardNumber`; false when
    // it has no digits.
    static bool isLuhnValid(std::string_view cardNumber);
    // True when the brand does not use the Luhn checksum or the number
    // passes it. The length checks do not include it.
    bool passesLuhnCheck(std::string_view cardNumber) const;

    // Whether the compiled pattern matches anywhere in `cardNumber`; false
    // when the brand has no pattern or it did not compile.
    bool matchesCardNumber(std::string_view cardNumber) const;
    // The compiled pattern; nullptr when there is none or it did not compile.
    const std::shared_ptr<const platform::Regex>& compiledPattern() const { return compiledPattern_; }
    // How many patterns all brands of the process have compiled.
    static std::size_t patternCompilationCount();

    const std::optional<std::string>& identifier() const { return identifier_; }
    void setIdentifier(std::optional<std::string> identifier) { identifier_ = std::move(identifier); }
    const std::optional<std::string>& name() const { return name_; }
    void setName(std::optional<std::string> name) { name_ = std::move(name); }
    // The pattern as the schema writes it: "/" delimiters and "%5C" for a
    // backslash are allowed. Setting it compiles it.
    const std::optional<std::string>& patterns() const { return patterns_; }
    void setPatterns(std::optional<std::string> patterns);
    const std::optional<std::string>& format() const { return format_; }
    void setFormat(std::optional<std::string> format) { format_ = std::move(format); }
    const std::optional<std::string>& formatAsTyped() const { return formatAsTyped_; }
    void setFormatAsTyped(std::optional<std::string> format) { formatAsTyped_ = std::move(format); }
    // Ascending: the first is the shortest, the last the longest.
    const std::vector<std::int64_t>& accountNumberLengths() const { return accountNumberLengths_; }
    void setAccountNumberLengths(std::vector<std::int64_t> lengths) { accountNumberLengths_ = std::move(lengths); }
    bool isLuhn() const { return isLuhn_; }
    void setIsLuhn(bool isLuhn) { isLuhn_ = isLuhn; }
    const std::optional<std::int64_t>& cvcLength() const { return cvcLength_; }
    void setCvcLength(std::optional<std::int64_t> length) { cvcLength_ = length; }
    // Kept for the schema's shape; nothing sets or reads it.
    const nlohmann::json& patternsArray() const { return patternsArray_; }
    void setPatternsArray(nlohmann::json patterns) { patternsArray_ = std::move(patterns); }

private:
    std::optional<std::string> identifier_;
    std::optional<std::string> name_;
    std::optional<std::string> patterns_;
    std::optional<std::string> format_;
    std::optional<std::string> formatAsTyped_;
    std::vector<std::int64_t> accountNumberLengths_;
    bool isLuhn_ = false;
    std::optional<std::int64_t> cvcLength_;
    nlohmann::json patternsArray_;
    std::shared_ptr<const platform::Regex> compiledPattern_;
    mutable std::atomic<bool> timeOutReported_{false};
};
