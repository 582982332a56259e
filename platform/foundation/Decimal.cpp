/*
 * Does decimal arithmetic on strings of digits, column by column as on paper. A value is its
 * digits times ten to the exponent, with a sign; empty digits mean zero. Parsing and arithmetic
 * produce raw digits and pass them to make(), which rounds them to the limits and strips zeros at
 * both ends. Comparison and text output depend on that single normal form, so new operations must
 * build their results through make() as well. Results too large become NaN, and a NaN operand
 * makes an arithmetic result NaN.
 */
#include "platform/foundation/Decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "platform/foundation/InternalException.h"

namespace platform {

namespace {

// Exponents read from text are clamped here: far beyond any representable
// value, far from int64 overflow when digit counts are added.
constexpr std::int64_t kExponentClamp = 1'000'000'000'000LL;

// The highest allowed power of ten for the leading digit. Limiting this rather than the exponent
// itself lets a short number such as a 1 with many zeros keep a larger exponent once its trailing
// zeros are stripped.
constexpr std::int64_t kMaxAdjustedExponent = Decimal::kMaxExponent + Decimal::kMaxDigits - 1;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// An all-zero string becomes empty, the form that stands for zero.
void stripLeadingZeros(std::string& digits) {
    const std::size_t first = digits.find_first_not_of('0');
    digits.erase(0, first == std::string::npos ? digits.size() : first);
}

// Adds one to a digit string ("" counts as 0).
void increment(std::string& digits) {
    for (std::size_t i = digits.size(); i > 0; --i) {
        if (digits[i - 1] != '9') {
            ++digits[i - 1];
            return;
        }
        digits[i - 1] = '0';
    }
    // Reached only when every digit was 9 or there were none: "99" has become "00" and ends as
    // "100", and "" ends as "1".
    digits.insert(digits.begin(), '1');
}

// Drops the `drop` (> 0) last digits of a non-zero magnitude, rounding the
// kept part by `mode`, and raises `exponent` accordingly.
void roundMagnitude(std::string& digits, std::int64_t& exponent, std::int64_t drop, RoundingMode mode) {
    const auto size = static_cast<std::int64_t>(digits.size());
    int firstDropped = 0;
    bool restNonZero = true;  // every digit dropped: the magnitude is non-zero
    std::string kept;
    // With more digits to drop than exist, the first dropped place is an implied 0: "7" with drop
    // 3 is 0.007 of the new unit, so only `up` yields 1. When drop equals the size, nothing is
    // kept but the real first digit still decides: "7" with drop 1 gives "1" under `plain`.
    if (drop <= size) {
        const auto cut = static_cast<std::size_t>(size - drop);
        kept = digits.substr(0, cut);
        firstDropped = digits[cut] - '0';
        restNonZero = digits.find_first_not_of('0', cut + 1) != std::string::npos;
    }
    const bool lastKeptOdd = !kept.empty() && (kept.back() - '0') % 2 == 1;
    bool up = false;
    // The sign is not known here, so modes work on distance from zero. Rounded to whole numbers,
    // -1.1 becomes -2 under `up`, -1.9 becomes -1 under `down`, and -2.5 becomes -3 under `plain`.
    switch (mode) {
        case RoundingMode::plain:
            up = firstDropped >= 5;
            break;
        case RoundingMode::down:
            up = false;
            break;
        case RoundingMode::up:
            up = firstDropped != 0 || restNonZero;
            break;
        case RoundingMode::bankers:
            // An exact half goes to the even neighbour: dropping one digit, "25" gives "2" and
            // "35" gives "4". "251" with two dropped is above half and gives "3". An empty kept
            // part counts as even.
            up = firstDropped > 5 || (firstDropped == 5 && (restNonZero || lastKeptOdd));
            break;
    }
    if (up)
        increment(kept);
    digits = std::move(kept);
    exponent += drop;
}

// Order of two digit strings without leading zeros, aligned at their ends.
int compareIntegers(const std::string& a, const std::string& b) {
    // Without leading zeros the longer string is the larger number; at equal length, text order is
    // numeric order.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    const int order = a.compare(b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

std::string addIntegers(const std::string& a, const std::string& b) {
    std::string out;
    int carry = 0;
    // Runs once more for a final carry: "95" plus "7" yields 2, 0, 1 from the right, reversed to
    // "102".
    for (std::size_t i = 0; i < std::max(a.size(), b.size()) || carry != 0; ++i) {
        int sum = carry;
        if (i < a.size())
            sum += a[a.size() - 1 - i] - '0';
        if (i < b.size())
            sum += b[b.size() - 1 - i] - '0';
        out.push_back(static_cast<char>('0' + sum % 10));
        carry = sum / 10;
    }
    std::reverse(out.begin(), out.end());
    return out;
}

// REQUIRES: a >= b.
std::string subtractIntegers(const std::string& a, const std::string& b) {
    std::string out;
    int borrow = 0;
    // The result keeps the length of a, so "100" minus "1" is "099"; make() strips the zero. With
    // a < b the last borrow would be lost.
    for (std::size_t i = 0; i < a.size(); ++i) {
        int difference = (a[a.size() - 1 - i] - '0') - borrow;
        if (i < b.size())
            difference -= b[b.size() - 1 - i] - '0';
        borrow = difference < 0 ? 1 : 0;
        out.push_back(static_cast<char>('0' + difference + borrow * 10));
    }
    std::reverse(out.begin(), out.end());
    return out;
}

std::string multiplyIntegers(const std::string& a, const std::string& b) {
    // A product has at most as many digits as both factors together; column 0 receives only a
    // carry. "12" times "34" fills 0, 3, 10, 8, which the carry pass turns into "0408".
    std::vector<int> columns(a.size() + b.size(), 0);
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (std::size_t j = 0; j < b.size(); ++j) {
            columns[i + j + 1] += (a[i] - '0') * (b[j] - '0');
        }
    }
    // Carries run from the right so each column is complete before it is split. Both operands must
    // be non-empty, or the start index would wrap; multiply() returns early for zero.
    for (std::size_t k = columns.size() - 1; k > 0; --k) {
        columns[k - 1] += columns[k] / 10;
        columns[k] %= 10;
    }
    std::string out;
    for (int digit : columns) out.push_back(static_cast<char>('0' + digit));
    return out;
}

}  // namespace

Decimal Decimal::notANumber() {
    Decimal value;
    value.nan_ = true;
    return value;
}

// The order of steps matters. Both roundings raise the exponent and can create trailing zeros, so
// stripping follows them, and the overflow check needs the final digits and exponent.
Decimal Decimal::make(bool negative, std::string digits, std::int64_t exponent) {
    stripLeadingZeros(digits);
    if (digits.empty())
        return Decimal();
    if (digits.size() > static_cast<std::size_t>(kMaxDigits)) {
        // A carry through all nines leaves one digit more than kMaxDigits, but the added digits
        // are zeros and are stripped below.
        roundMagnitude(digits, exponent, static_cast<std::int64_t>(digits.size()) - kMaxDigits, RoundingMode::plain);
    }
    if (exponent < kMinExponent) {
        roundMagnitude(digits, exponent, kMinExponent - exponent, RoundingMode::plain);
    }
    const std::size_t last = digits.find_last_not_of('0');
    // Rounding at the smallest exponent can leave no digits; such a value becomes zero, without a
    // sign.
    if (last == std::string::npos)
        return Decimal();
    // Each stripped zero moves into the exponent: "1200" with exponent 0 becomes "12" with
    // exponent 2.
    exponent += static_cast<std::int64_t>(digits.size() - 1 - last);
    digits.erase(last + 1);
    if (exponent + static_cast<std::int64_t>(digits.size()) - 1 > kMaxAdjustedExponent)
        return notANumber();
    Decimal value;
    value.negative_ = negative;
    value.digits_ = std::move(digits);
    value.exponent_ = static_cast<std::int32_t>(exponent);
    return value;
}

// Accepts an optional sign, digits with an optional point, and an optional exponent; anything
// else, spaces included, gives NaN. "-12.50e3" collects "1250" with exponent -2, the written 3
// makes it 1, and make() turns that into "125" with exponent 2, which is -12500.
Decimal Decimal::fromString(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::string digits;
    while (i < text.size() && isDigit(text[i])) digits.push_back(text[i++]);
    std::int64_t exponent = 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) {
            digits.push_back(text[i++]);
            --exponent;
        }
    }
    // At least one digit is needed on either side of the point: ".5" and "5." pass, "." does not.
    if (digits.empty())
        return notANumber();
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool exponentNegative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            exponentNegative = text[i++] == '-';
        if (i == text.size() || !isDigit(text[i]))
            return notANumber();
        std::int64_t written = 0;
        while (i < text.size() && isDigit(text[i])) {
            // Clamping at each digit keeps an exponent of any length from overflowing.
            written = std::min(written * 10 + (text[i++] - '0'), kExponentClamp);
        }
        exponent += exponentNegative ? -written : written;
    }
    if (i != text.size())
        return notANumber();
    return make(negative, std::move(digits), exponent);
}

Decimal Decimal::fromDouble(double value) {
    if (!std::isfinite(value))
        return notANumber();
    char buffer[64];
    // to_chars writes the shortest text that reads back as the same double, so 0.1 becomes exactly
    // 0.1 and not its long binary expansion.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return fromString(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

Decimal Decimal::fromInteger(std::int64_t value) {
    const bool negative = value < 0;
    // Negated as unsigned because the smallest int64 has no positive counterpart; it yields
    // 9223372036854775808.
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    return make(negative, std::to_string(magnitude), 0);
}

Decimal Decimal::rounded(int scale, RoundingMode mode) const {
    if (nan_ || digits_.empty())
        return *this;
    // Scale 2 means exponent -2: 1.2345 is "12345" with exponent -4, so two digits go and 1.23
    // remains. A negative scale rounds left of the point: 1250 at -2 becomes 1300 under `plain`.
    // Widening first lets the smallest int be negated.
    const std::int64_t target = -static_cast<std::int64_t>(scale);
    if (exponent_ >= target)
        return *this;
    std::string digits = digits_;
    std::int64_t exponent = exponent_;
    roundMagnitude(digits, exponent, target - exponent, mode);
    return make(negative_, std::move(digits), exponent);
}

std::string Decimal::stringValue() const {
    if (nan_)
        return "NaN";
    if (digits_.empty())
        return "0";
    std::string out = negative_ ? "-" : "";
    if (exponent_ >= 0) {
        out += digits_;
        out.append(static_cast<std::size_t>(exponent_), '0');
        return out;
    }
    // The number of digits before the point. "12345" with exponent -2 gives 3 and "123.45"; "5"
    // with exponent -3 gives -2, so two zeros follow "0." to make "0.005".
    const std::int64_t pointAt = static_cast<std::int64_t>(digits_.size()) + exponent_;
    if (pointAt > 0) {
        const auto split = static_cast<std::size_t>(pointAt);
        out += digits_.substr(0, split) + "." + digits_.substr(split);
    } else {
        out += "0.";
        out.append(static_cast<std::size_t>(-pointAt), '0');
        out += digits_;
    }
    return out;
}

std::string Decimal::stringWithScale(int scale) const {
    if (scale > 1000)
        throw InternalException("InvalidArgumentException", "decimal scale above 1000");
    const Decimal value = rounded(scale, RoundingMode::plain);
    std::string out = value.stringValue();
    if (value.nan_ || scale <= 0)
        return out;
    // Rounding has left at most `scale` places, so the padding count cannot be negative. At scale
    // 3, 1.5 gets two zeros; at scale 2, 2 first needs a point and becomes "2.00".
    const int places = value.decimalPlaces();
    if (places == 0)
        out.push_back('.');
    out.append(static_cast<std::size_t>(scale - places), '0');
    return out;
}

int Decimal::decimalPlaces() const {
    if (nan_ || exponent_ >= 0)
        return 0;
    return -exponent_;
}

double Decimal::doubleValue() const {
    if (nan_)
        return std::numeric_limits<double>::quiet_NaN();
    if (digits_.empty())
        return 0.0;
    // Digits and exponent in scientific form; from_chars rounds correctly and
    // the range stays well inside double's.
    const std::string text = (negative_ ? "-" : "") + digits_ + "e" + std::to_string(exponent_);
    double value = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::partial_ordering Decimal::compare(const Decimal& other) const {
    if (nan_ || other.nan_)
        return std::partial_ordering::unordered;
    const int sign = digits_.empty() ? 0 : (negative_ ? -1 : 1);
    const int otherSign = other.digits_.empty() ? 0 : (other.negative_ ? -1 : 1);
    if (sign != otherSign)
        return sign < otherSign ? std::partial_ordering::less : std::partial_ordering::greater;
    if (sign == 0)
        return std::partial_ordering::equivalent;
    // Same sign, both non-zero: the position of the leading digit decides,
    // then the digits (normalized, so a prefix is the smaller value).
    const std::int64_t adjusted = exponent_ + static_cast<std::int64_t>(digits_.size());
    const std::int64_t otherAdjusted = other.exponent_ + static_cast<std::int64_t>(other.digits_.size());
    int magnitude = 0;
    if (adjusted != otherAdjusted) {
        magnitude = adjusted < otherAdjusted ? -1 : 1;
    } else {
        // With leading digits aligned, text order is numeric order: 1.2 and 1.25 compare as "12"
        // and "125", and the prefix is smaller.
        const int digitOrder = digits_.compare(other.digits_);
        magnitude = digitOrder < 0 ? -1 : (digitOrder > 0 ? 1 : 0);
    }
    // For negative values the larger magnitude is the smaller number: -3 against -2 gives 1 times
    // -1, so less.
    const int order = magnitude * sign;
    if (order == 0)
        return std::partial_ordering::equivalent;
    return order < 0 ? std::partial_ordering::less : std::partial_ordering::greater;
}

Decimal Decimal::add(const Decimal& other) const {
    if (nan_ || other.nan_)
        return notANumber();
    if (digits_.empty())
        return other;
    if (other.digits_.empty())
        return *this;
    // Both numbers are padded to the smaller exponent so their digits line up: 1.5 + 0.25 becomes
    // "150" + "25" with exponent -2, giving 1.75.
    const std::int32_t exponent = std::min(exponent_, other.exponent_);
    std::string a = digits_ + std::string(static_cast<std::size_t>(exponent_ - exponent), '0');
    std::string b = other.digits_ + std::string(static_cast<std::size_t>(other.exponent_ - exponent), '0');
    if (negative_ == other.negative_)
        return make(negative_, addIntegers(a, b), exponent);
    // With opposite signs the smaller magnitude is taken from the larger, as subtractIntegers
    // requires, and the larger one gives the sign: 2 + -5 computes 5 - 2 and returns -3.
    const int order = compareIntegers(a, b);
    if (order == 0)
        return Decimal();
    if (order > 0)
        return make(negative_, subtractIntegers(a, b), exponent);
    return make(other.negative_, subtractIntegers(b, a), exponent);
}

Decimal Decimal::subtract(const Decimal& other) const { return add(other.negated()); }

Decimal Decimal::multiply(const Decimal& other) const {
    if (nan_ || other.nan_)
        return notANumber();
    if (digits_.empty() || other.digits_.empty())
        return Decimal();
    // Exponents are added in 64 bits, and make() brings the sum into range. For -1.5 times 0.2 the
    // digits are "030" with exponent -2, normalized to -0.3.
    return make(negative_ != other.negative_, multiplyIntegers(digits_, other.digits_),
                static_cast<std::int64_t>(exponent_) + other.exponent_);
}

Decimal Decimal::negated() const {
    Decimal value = *this;
    // Zero keeps no sign, so there is no negative zero; NaN is returned as it is.
    if (!nan_ && !digits_.empty())
        value.negative_ = !negative_;
    return value;
}

}  // namespace platform
