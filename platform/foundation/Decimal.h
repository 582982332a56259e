// A base-10 number for amounts of money, standing in for the platform's
// decimal numbers: a sign, up to 38 significant decimal digits and a power of
// ten, or the not-a-number value. Nothing here reads the locale: text is
// always "-", digits and "." (no grouping, no exponent on output).
//
// Range: the smallest step is 10^-128; magnitudes must stay below 10^165
// (38 digits times 10^127). A result that needs more than 38 significant
// digits is rounded to 38 (half away from zero); a result finer than 10^-128
// is rounded to that step (so it may become zero); a result beyond the
// largest magnitude is NaN. Within those limits add, subtract and multiply
// are exact. NaN in gives NaN out.
//
// Values are kept normalized (no trailing zeros; zero is never negative), so
// 1.10 and 1.1 are the same value and print as "1.1".
//
// A value type; a const Decimal may be shared between threads.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

enum class RoundingMode {
    plain,    // half away from zero: 1.005 -> 1.01, -1.005 -> -1.01, 1.004 -> 1.00
    down,     // toward zero: 1.009 -> 1.00, -1.009 -> -1.00
    up,       // away from zero: 1.001 -> 1.01, -1.001 -> -1.01
    bankers,  // half to even: 1.005 -> 1.00, 1.015 -> 1.02
};

class Decimal {
public:
    static constexpr int kMaxDigits = 38;
    static constexpr int kMinExponent = -128;
    static constexpr int kMaxExponent = 127;

    // Zero.
    Decimal() = default;

    static Decimal notANumber();

    // The number written as `text`: an optional "+" or "-", digits with an
    // optional "." ("5.", ".5" and "12.34" are fine), then an optional
    // exponent "e"/"E" with optional sign and digits ("1e3", "1.5E-2"). The
    // whole text must be the number: anything else (empty text, spaces, ",",
    // a second ".", "NaN") gives NaN.
    static Decimal fromString(std::string_view text);

    // The decimal written by the shortest text that reads back as `value`:
    // 0.1 gives 0.1 and 12.5 gives 12.5, while 0.1 + 0.2 (a double just above
    // 0.3) gives 0.30000000000000004. Infinities and NaN give NaN.
    static Decimal fromDouble(double value);

    static Decimal fromInteger(std::int64_t value);

    bool isNaN() const { return nan_; }
    // False for NaN.
    bool isZero() const { return !nan_ && digits_.empty(); }
    // True for values below zero; false for zero and NaN.
    bool isNegative() const { return !nan_ && negative_; }

    // The value rounded to `scale` digits after the point (a negative scale
    // rounds to tens, hundreds, ...). Values that already fit are unchanged;
    // NaN stays NaN.
    Decimal rounded(int scale, RoundingMode mode) const;

    // Plain text: "-" for negatives, no exponent, no trailing zeros, "0" for
    // zero, "NaN" for NaN. 1.10 prints "1.1", 1e3 prints "1000".
    std::string stringValue() const;

    // The value rounded to `scale` places (plain mode) and printed with
    // exactly that many digits after the point: 1.1 -> "1.10", -0.001 -> "0.00".
    // "NaN" for NaN. REQUIRES: scale <= 1000 (throws InternalException).
    std::string stringWithScale(int scale) const;

    // The number of digits after the point in stringValue(); 0 for integers
    // and NaN.
    int decimalPlaces() const;

    // The nearest double; NaN for NaN.
    double doubleValue() const;

    // Numeric order; unordered when either side is NaN. So NaN is unequal to
    // everything, itself included, and every <, <=, >, >= with NaN is false.
    std::partial_ordering compare(const Decimal& other) const;
    std::partial_ordering operator<=>(const Decimal& other) const { return compare(other); }
    bool operator==(const Decimal& other) const { return compare(other) == std::partial_ordering::equivalent; }

    Decimal add(const Decimal& other) const;
    Decimal subtract(const Decimal& other) const;
    Decimal multiply(const Decimal& other) const;
    Decimal negated() const;

    Decimal operator+(const Decimal& other) const { return add(other); }
    Decimal operator-(const Decimal& other) const { return subtract(other); }
    Decimal operator*(const Decimal& other) const { return multiply(other); }
    Decimal operator-() const { return negated(); }

private:
    // The normalized value of (-1)^negative * digits * 10^exponent; `digits`
    // may have leading zeros and any length.
    static Decimal make(bool negative, std::string digits, std::int64_t exponent);

    bool nan_ = false;
    bool negative_ = false;
    // Most significant first, no leading or trailing zeros; empty for zero.
    std::string digits_;
    std::int32_t exponent_ = 0;
};

}  // namespace platform
