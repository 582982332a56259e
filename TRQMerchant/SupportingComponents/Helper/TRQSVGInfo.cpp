/*
 * Turns the first "svg" element's attributes into a size with a small number scanner of its own.
 * The constructor runs parse(), which hands the bytes to an event-driven parser with this object
 * as delegate; didStartElement() skips elements until the wanted one, converts both attributes and
 * stops the parser. Text that cannot give a size becomes 0 or NaN on the way, and a single check
 * at the end refuses both.
 */
#include "TRQMerchant/SupportingComponents/Helper/TRQSVGInfo.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

#include "TRQMerchant/SupportingComponents/Helper/TRQSVGConstants.h"

namespace {

// Plain comparisons keep the result independent of the locale and valid for negative char values.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The longest decimal number at the start of `text` (sign, digits, point,
// digits, exponent when digits follow it), consumed; nothing when `text`
// does not start with one. A number too large or too small for a double
// reads as NaN, which no size accepts.
std::optional<double> scanNumber(std::string_view& text) {
    std::size_t end = 0;
    if (end < text.size() && (text[end] == '+' || text[end] == '-')) {
        ++end;
    }
    std::size_t digits = 0;
    while (end < text.size() && isDigit(text[end])) {
        ++end;
        ++digits;
    }
    if (end < text.size() && text[end] == '.') {
        ++end;
        while (end < text.size() && isDigit(text[end])) {
            ++end;
            ++digits;
        }
    }
    // At least one digit is needed before or after the point: "5." and ".5" are numbers, "-" and
    // "." are not. Nothing has been consumed from `text` at this return.
    if (digits == 0) {
        return std::nullopt;
    }
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        // The exponent is taken only once a digit is seen after it, so "2em" reads as 2 and leaves
        // "em", while "1e3" reads as 1000.
        std::size_t exponent = end + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) {
            ++exponent;
        }
        if (exponent < text.size() && isDigit(text[exponent])) {
            end = exponent;
            while (end < text.size() && isDigit(text[end])) {
                ++end;
            }
        }
    }
    // from_chars takes no leading "+".
    const std::string_view number = text.substr(text[0] == '+' ? 1 : 0, end - (text[0] == '+' ? 1 : 0));
    double value = 0;
    const auto [rest, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    text.remove_prefix(end);
    // An out-of-range result such as "1e999" leaves `value` at 0, so the error has to be checked
    // to tell it from a real zero.
    if (error != std::errc() || rest != number.data() + number.size()) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return value;
}

void skipSpaces(std::string_view& text) {
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
}

// An attribute's value as the platform's string-to-double conversion reads it.
double doubleValue(std::string_view text) {
    skipSpaces(text);
    return scanNumber(text).value_or(0);
}

bool isUsable(double value) { return std::isfinite(value) && value > 0; }

}  // namespace

// The default of imageSize_ is set before the body runs, so it cannot overwrite a size that
// parse() finds.
TRQSVGInfo::TRQSVGInfo(platform::Bytes data) : contentData_(std::move(data)) { parse(); }

void TRQSVGInfo::parse() {
    platform::XMLParser parser(contentData_);
    parser.setDelegate(this);
    parser.parse();
}

void TRQSVGInfo::didStartElement(platform::XMLParser& parser, const std::string& elementName,
                                 const std::map<std::string, std::string>& attributes) {
    if (elementName != kParserEelementName) {
        return;
    }
    std::optional<platform::ui::Size> size;
    const auto width = attributes.find(kParserAttribureWidth);
    const auto height = attributes.find(kParserAttribureHeight);
    if (width != attributes.end() && height != attributes.end()) {
        size = platform::ui::Size{doubleValue(width->second), doubleValue(height->second)};
    }
    if (size && isUsable(size->width) && isUsable(size->height)) {
        imageSize_ = *size;
    }
    // Stops even when the size was refused, so a nested "svg" element cannot supply it instead.
    parser.abortParsing();
}
