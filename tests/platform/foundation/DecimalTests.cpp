/*
 * Checks a decimal number type that parses, rounds, computes, compares and prints without binary
 * rounding errors. Most tests build values from text and compare the printed result, so value and
 * canonical form are checked together. Results keep at most 38 significant digits, and values too
 * large for the range become NaN while those too small become zero. NaN is also the answer to
 * malformed text, and it passes through arithmetic instead of throwing.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <string>

#include "platform/foundation/Decimal.h"
#include "platform/foundation/InternalException.h"

using platform::Decimal;
using platform::RoundingMode;

namespace {

// Malformed text gives NaN, which is unequal even to itself, so a mistyped literal makes an
// equality check fail instead of passing by chance.
Decimal dec(const char* text) { return Decimal::fromString(text); }

TEST(DecimalTest, ParsesPlainAndExponentForms) {
    // The printed form has no exponent, no plus sign and no needless zeros. A zero stays zero
    // however large its exponent. In the first 40-digit case the dropped digits are 50, exactly
    // half, so the kept 78 goes up to 79 and two zeros fill the places.
    const std::pair<const char*, const char*> cases[] = {
        {"12.34", "12.34"},
        {"-0.5", "-0.5"},
        {"1e3", "1000"},
        {"1.5E-2", "0.015"},
        {"+7", "7"},
        {".5", "0.5"},
        {"5.", "5"},
        {"0010.500", "10.5"},
        {"-0.00", "0"},
        {"0e99999999999999999999", "0"},
        {"1e-3", "0.001"},
        {"123e+2", "12300"},
        // 40 significant digits round to 38, half away from zero.
        {"1234567890123456789012345678901234567850", "1234567890123456789012345678901234567900"},
        {"9999999999999999999999999999999999999999", "10000000000000000000000000000000000000000"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(dec(text).stringValue(), expected) << text;
    }
    // Zero has no sign, so the minus in the text is dropped.
    EXPECT_FALSE(dec("-0.00").isNegative());
    EXPECT_TRUE(dec("-0.00").isZero());

    // The whole text must match: surrounding spaces, a comma, digit separators, hexadecimal, an
    // exponent without digits and a non-ASCII digit each make it NaN.
    const char* garbage[] = {"",   "abc", "1,5", "1.2.3", "1e",   "1e+",   " 1", "1 ",
                             "e5", "-",   ".",   "NaN",   "0x10", "1_000", "١"};
    for (const char* text : garbage) {
        EXPECT_TRUE(dec(text).isNaN()) << text;
    }
}

TEST(DecimalTest, StaysWithinItsRange) {
    EXPECT_EQ(dec("1e164").stringValue(), "1" + std::string(164, '0'));
    EXPECT_TRUE(dec("1e165").isNaN());
    // An exponent too long for an integer must not wrap around: a positive one ends as NaN here, a
    // negative one as zero below.
    EXPECT_TRUE(dec("1e99999999999999999999").isNaN());
    EXPECT_EQ(dec("1e-128").stringValue(), "0." + std::string(127, '0') + "1");
    EXPECT_TRUE(dec("4e-129").isZero());  // finer than the smallest step
    // 5e-129 is half of the smallest step and rounds away from zero, up to 1e-128.
    EXPECT_EQ(dec("5e-129"), dec("1e-128"));
    EXPECT_TRUE(dec("1e-99999999999999999999").isZero());
    // Both factors are in range, but the product 1e200 is not.
    EXPECT_TRUE((dec("1e100") * dec("1e100")).isNaN());
    // Rounding up at this scale would need 1e1000, which does not fit.
    EXPECT_TRUE(dec("1e10").rounded(-1000, RoundingMode::up).isNaN());
}

// scale counts the digits kept after the point, and a negative one rounds left of it: -2 keeps
// whole hundreds.
struct RoundingCase {
    const char* value;
    int scale;
    RoundingMode mode;
    const char* expected;
};

TEST(DecimalTest, RoundsInEveryMode) {
    // plain sends a tie away from zero, down cuts towards zero, and up moves away from zero for
    // any remainder, so -1.001 becomes -1.01. bankers sends a tie to the even neighbour: 1.005
    // gives 1 and 1.015 gives 1.02, while 1.0051 is past the tie and gives 1.01.
    const RoundingCase cases[] = {
        {"1.005", 2, RoundingMode::plain, "1.01"},
        {"-1.005", 2, RoundingMode::plain, "-1.01"},
        {"1.004", 2, RoundingMode::plain, "1"},
        {"12.345", 2, RoundingMode::plain, "12.35"},
        {"0.005", 2, RoundingMode::plain, "0.01"},
        {"2.5", 0, RoundingMode::plain, "3"},
        {"-2.5", 0, RoundingMode::plain, "-3"},
        {"0.0049", 2, RoundingMode::plain, "0"},
        {"-0.004", 2, RoundingMode::plain, "0"},
        {"9.995", 2, RoundingMode::plain, "10"},
        {"1.009", 2, RoundingMode::down, "1"},
        {"-1.009", 2, RoundingMode::down, "-1"},
        {"12.349", 2, RoundingMode::down, "12.34"},
        {"0.001", 0, RoundingMode::down, "0"},
        {"12.341", 2, RoundingMode::up, "12.35"},
        {"-1.001", 2, RoundingMode::up, "-1.01"},
        {"10", 2, RoundingMode::up, "10"},
        {"1.000", 2, RoundingMode::up, "1"},
        {"0.001", 2, RoundingMode::up, "0.01"},
        {"0.001", 0, RoundingMode::up, "1"},
        {"7.1", 2, RoundingMode::up, "7.1"},
        {"-0.0000001", 2, RoundingMode::up, "-0.01"},
        {"2.5", 0, RoundingMode::bankers, "2"},
        {"3.5", 0, RoundingMode::bankers, "4"},
        {"-2.5", 0, RoundingMode::bankers, "-2"},
        {"2.51", 0, RoundingMode::bankers, "3"},
        {"1.005", 2, RoundingMode::bankers, "1"},
        {"1.015", 2, RoundingMode::bankers, "1.02"},
        {"1.0051", 2, RoundingMode::bankers, "1.01"},
        {"0.5", 0, RoundingMode::bankers, "0"},
        {"1234.5", -2, RoundingMode::plain, "1200"},
        {"1250", -2, RoundingMode::plain, "1300"},
        {"1201", -2, RoundingMode::up, "1300"},
        {"1.1", 2, RoundingMode::plain, "1.1"},
    };
    for (const auto& c : cases) {
        // Comparing text and not values also catches a leftover zero, such as "1.00" in place of
        // "1".
        EXPECT_EQ(dec(c.value).rounded(c.scale, c.mode).stringValue(), c.expected)
            << c.value << " scale " << c.scale << " mode " << static_cast<int>(c.mode);
    }
    // A negative value that rounds to zero loses its sign, so "-0" is never the outcome here.
    EXPECT_FALSE(dec("-0.004").rounded(2, RoundingMode::plain).isNegative());
}

TEST(DecimalTest, PrintsWithAFixedScale) {
    // Unlike stringValue, this form pads with zeros to the requested scale. It rounds ties away
    // from zero, as 1.005 and -12.5 show.
    EXPECT_EQ(dec("1.1").stringWithScale(2), "1.10");
    EXPECT_EQ(dec("10").stringWithScale(2), "10.00");
    EXPECT_EQ(dec("-0.001").stringWithScale(2), "0.00");
    EXPECT_EQ(dec("1.005").stringWithScale(2), "1.01");
    EXPECT_EQ(dec("-12.5").stringWithScale(0), "-13");
    EXPECT_EQ(dec("0.5").stringWithScale(3), "0.500");
    EXPECT_EQ(Decimal::notANumber().stringWithScale(2), "NaN");
    // NaN prints at any valid scale, but an excessive scale is a caller error and throws.
    EXPECT_THROW((void)dec("1").stringWithScale(1001), platform::InternalException);
    EXPECT_EQ(dec("12.5").decimalPlaces(), 1);
    EXPECT_EQ(dec("12").decimalPlaces(), 0);
    EXPECT_EQ(dec("0.125").decimalPlaces(), 3);
    // Places are counted on the value, not on the text it came from, so the trailing zero of 1.10
    // does not count.
    EXPECT_EQ(dec("1.10").decimalPlaces(), 1);
}

TEST(DecimalTest, FromDoubleUsesTheShortestRoundTripText) {
    // The digits are the fewest that read back as the same double, so 0.1 gives "0.1" and not the
    // long binary expansion.
    EXPECT_EQ(Decimal::fromDouble(12.5).stringValue(), "12.5");
    EXPECT_EQ(Decimal::fromDouble(0.1).stringValue(), "0.1");
    EXPECT_EQ(Decimal::fromDouble(-7.1).stringValue(), "-7.1");
    EXPECT_EQ(Decimal::fromDouble(1e21).stringValue(), "1000000000000000000000");
    EXPECT_EQ(Decimal::fromDouble(1.5e-7).stringValue(), "0.00000015");
    EXPECT_EQ(Decimal::fromDouble(-0.0).stringValue(), "0");
    // The double sum 0.1 + 0.2 lies just above 0.3 and keeps that difference;
    // rounding to cents gives 0.3.
    const Decimal sum = Decimal::fromDouble(0.1 + 0.2);
    EXPECT_EQ(sum.stringValue(), "0.30000000000000004");
    EXPECT_NE(sum, dec("0.3"));
    EXPECT_EQ(sum.rounded(2, RoundingMode::plain), dec("0.3"));
    EXPECT_TRUE(Decimal::fromDouble(std::numeric_limits<double>::quiet_NaN()).isNaN());
    // The type has no infinity, so both infinities become NaN.
    EXPECT_TRUE(Decimal::fromDouble(std::numeric_limits<double>::infinity()).isNaN());
    EXPECT_TRUE(Decimal::fromDouble(-std::numeric_limits<double>::infinity()).isNaN());
}

TEST(DecimalTest, IgnoresTheLocale) {
    // A global locale whose decimal separator is "," must not leak into
    // parsing or printing.
    struct CommaPunct : std::numpunct<char> {
        // With these three overrides, locale-aware output of 1234567.25 would read "1.234.567,25".
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    // The new locale takes ownership of the facet, so there is no delete. The call returns the
    // former global locale, which is needed to undo the change.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    EXPECT_EQ(Decimal::fromDouble(12.5).stringValue(), "12.5");
    EXPECT_EQ(Decimal::fromDouble(1234567.25).stringValue(), "1234567.25");
    EXPECT_EQ(dec("12.5").doubleValue(), 12.5);
    EXPECT_TRUE(dec("12,5").isNaN());
    // The global locale belongs to the whole process, so leaving it changed would affect later
    // tests.
    std::locale::global(previous);
}

TEST(DecimalTest, IntegersAndDoubles) {
    // The magnitude of this minimum is one more than the 64-bit maximum, so negating it as a
    // signed 64-bit integer would overflow.
    EXPECT_EQ(Decimal::fromInteger(std::numeric_limits<std::int64_t>::min()).stringValue(), "-9223372036854775808");
    EXPECT_EQ(Decimal::fromInteger(1200).stringValue(), "1200");
    // Conversion gives the double nearest to the decimal, the same one the compiler picks for the
    // literal.
    EXPECT_EQ(dec("12.34").doubleValue(), 12.34);
    EXPECT_EQ(dec("-0.1").doubleValue(), -0.1);
    EXPECT_EQ(dec("1e164").doubleValue(), 1e164);
    EXPECT_EQ(Decimal().doubleValue(), 0.0);
    EXPECT_TRUE(std::isnan(Decimal::notANumber().doubleValue()));
}

TEST(DecimalTest, ArithmeticIsExact) {
    // The same sum in double is not equal to 0.3.
    EXPECT_EQ(dec("0.1") + dec("0.2"), dec("0.3"));
    EXPECT_EQ((dec("0.1") + dec("0.2")).stringValue(), "0.3");
    EXPECT_TRUE((dec("0.3") - dec("0.1") - dec("0.2")).isZero());
    EXPECT_EQ((dec("1") - dec("1.5")).stringValue(), "-0.5");
    EXPECT_EQ((dec("-2.5") + dec("1.25")).stringValue(), "-1.25");
    EXPECT_EQ((dec("1.1") * dec("1.1")).stringValue(), "1.21");
    EXPECT_EQ((dec("-0.5") * dec("4")).stringValue(), "-2");
    EXPECT_EQ((dec("-0.5") * dec("-0.5")).stringValue(), "0.25");
    // 21 digits before the point and 17 after it make 38, just enough to hold the sum exactly.
    EXPECT_EQ((dec("1e20") + dec("1e-17")).stringValue(), "100000000000000000000.00000000000000001");
    // 38 digits are exact.
    EXPECT_EQ((dec("9999999999999999999") * dec("9999999999999999999")).stringValue(),
              "99999999999999999980000000000000000001");
    // A 39th digit is rounded away.
    const Decimal maxDigits = dec(std::string(38, '9').c_str());
    // The exact sum needs 39 digits and ends in a tie, so it rounds away from zero and carries
    // through every nine to 1e38. With 0.4 below, the extra digit is dropped.
    EXPECT_EQ((maxDigits + dec("0.5")).stringValue(), "1" + std::string(38, '0'));
    EXPECT_EQ((maxDigits + dec("0.4")), maxDigits);
    EXPECT_EQ(-dec("3"), dec("-3"));
    // Negating zero gives plain zero, in keeping with the unsigned zero of parsing and rounding.
    EXPECT_FALSE((-Decimal()).isNegative());
}

TEST(DecimalTest, NaNPropagatesAndIsUnordered) {
    const Decimal nan = Decimal::notANumber();
    const Decimal one = dec("1");
    EXPECT_TRUE((nan + one).isNaN());
    EXPECT_TRUE((one - nan).isNaN());
    EXPECT_TRUE((one * nan).isNaN());
    EXPECT_TRUE((-nan).isNaN());
    EXPECT_TRUE(nan.rounded(2, RoundingMode::plain).isNaN());
    EXPECT_EQ(nan.stringValue(), "NaN");
    // NaN equals nothing, itself included, so equality cannot detect it; isNaN() can.
    EXPECT_FALSE(nan == nan);
    EXPECT_TRUE(nan != nan);
    EXPECT_FALSE(nan < one);
    EXPECT_FALSE(nan > one);
    // Both > and <= are false against NaN, so neither may be replaced by the negation of the
    // other.
    EXPECT_FALSE(nan <= one);
    EXPECT_EQ(nan.compare(one), std::partial_ordering::unordered);
    // isZero() and isNegative() answer false for NaN, so two false answers do not prove a positive
    // number.
    EXPECT_FALSE(nan.isZero());
    EXPECT_FALSE(nan.isNegative());
}

TEST(DecimalTest, ComparesByValue) {
    EXPECT_EQ(dec("1.10"), dec("1.1"));
    EXPECT_EQ(dec("1e3"), dec("1000"));
    EXPECT_LT(dec("-1"), dec("0.5"));
    EXPECT_LT(dec("-2"), dec("-1"));
    // Among negative numbers the larger magnitude is the smaller value, so the order of 1.01 and
    // 1.001 is reversed.
    EXPECT_LT(dec("-1.01"), dec("-1.001"));
    EXPECT_LT(dec("0.3"), dec("0.30000000000000004"));
    // The numbers must be aligned by place value before comparing: 1e3 has a single significant
    // digit, 999.9 has four, and the first is still larger.
    EXPECT_GT(dec("1e3"), dec("999.9"));
    EXPECT_GT(dec("10"), dec("9.99"));
    EXPECT_LT(dec("0"), dec("1e-128"));
    // Zero lies between the smallest steps on both sides, so neither may be treated as equal to
    // it.
    EXPECT_GT(dec("0"), dec("-1e-128"));
    EXPECT_EQ(dec("0").compare(dec("-0")), std::partial_ordering::equivalent);
}

}  // namespace
