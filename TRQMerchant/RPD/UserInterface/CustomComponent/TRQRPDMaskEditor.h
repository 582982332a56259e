// The mask editor: lays the digits of any text out by a mask, in which each
// mask character stands for one digit and every other character is a
// separator shown literally ("ddd-ddd" turns "1234" into "123-4").
//
// Each separator is inserted as soon as the digits before it are complete
// ("123" gives "123-"), digits beyond the mask's places are dropped, and
// everything in the text that is not a decimal digit is ignored. A
// separator is always taken literally, a digit or "$" included.
//
// Characters count whole (code points), so a separator or a pasted digit
// outside the basic plane is never split.
//
// Pure functions; any thread may call them.
#pragma once

#include <string>
#include <string_view>

class TRQRPDMaskEditor {
public:
    TRQRPDMaskEditor() = delete;

    // `text` laid out by `format`, whose `maskChar` characters stand for the
    // digits. The text comes back unchanged when it or the format is empty,
    // when the format holds no mask character (it has no place for a digit,
    // so laying the text out would lose every digit typed), or when
    // `maskChar` is not exactly one character.
    static std::string stringWithNumberFormat(std::string_view text, std::string_view format,
                                              std::string_view maskChar);
    // The same with the format and the mask character already read as
    // characters (a field that keeps its mask reads it once).
    static std::string stringWithNumberFormat(std::string_view text, std::u32string_view format, char32_t maskChar);

    // The characters (code points) of `text`; ill-formed bytes read as
    // U+FFFD.
    static std::u32string characters(std::string_view text);
    // The UTF-8 text of `characters`.
    static std::string utf8(std::u32string_view characters);
    // Whether `character` is a decimal digit (of any script).
    static bool isDigit(char32_t character);
};
