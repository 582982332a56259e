// The amount of a checkout: its total, the ISO 4217 alphabetic currency code
// and the numeric code. The merchant fills it; the request validates it and
// the web and express checkouts send it.
//
// Thread safety: a plain value; one thread at a time may change it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Decimal.h"

inline constexpr std::int64_t kAmountMinimumFractionDigit = 2;
inline constexpr std::int64_t kAmountMaximumFractionDigit = 2;

class TRQAmount {
public:
    TRQAmount() = default;

    // Absent until set.
    const std::optional<platform::Decimal>& total() const { return total_; }
    // Stores the number rounded to two places away from zero (12.341 and
    // 12.345 give 12.35, -1.001 gives -1.01). The rounding works on decimal
    // digits, never through the locale's text. NaN stays NaN; nothing
    // clears the total.
    void setTotal(std::optional<platform::Decimal> total);
    // The double read through its shortest decimal text (12.345 is 12.345).
    void setTotal(double total);

    const std::optional<std::string>& currencyCode() const { return currencyCode_; }
    void setCurrencyCode(std::optional<std::string> code) { currencyCode_ = std::move(code); }

    const std::optional<std::string>& currencyNumber() const { return currencyNumber_; }
    void setCurrencyNumber(std::optional<std::string> number) { currencyNumber_ = std::move(number); }

private:
    std::optional<platform::Decimal> total_;
    std::optional<std::string> currencyCode_;
    std::optional<std::string> currencyNumber_;
};
