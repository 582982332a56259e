// A string with attributes over ranges of it, as labels, buttons and text
// views show styled text: fonts, colours, underlines, links and any custom
// attribute a screen adds (a link's index, for example). The text is UTF-8;
// every index and range counts UTF-16 units, as the platform counts them.
//
// A value type (copies are independent); any thread may use a value it
// owns. Out-of-range arguments throw InternalException named
// "NSRangeException", as the platform raises.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/foundation/Text.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"

namespace platform::ui {

// The platform's attribute names.
inline constexpr const char* kFontAttributeName = "NSFont";
inline constexpr const char* kForegroundColorAttributeName = "NSColor";
inline constexpr const char* kBackgroundColorAttributeName = "NSBackgroundColor";
inline constexpr const char* kUnderlineStyleAttributeName = "NSUnderline";
inline constexpr const char* kUnderlineColorAttributeName = "NSUnderlineColor";
inline constexpr const char* kStrikethroughStyleAttributeName = "NSStrikethrough";
inline constexpr const char* kLinkAttributeName = "NSLink";

// Values of the underline and strike-through styles.
inline constexpr std::int64_t kUnderlineStyleNone = 0;
inline constexpr std::int64_t kUnderlineStyleSingle = 1;
inline constexpr std::int64_t kUnderlineStyleThick = 2;
inline constexpr std::int64_t kUnderlineStyleDouble = 9;

using AttributeValue = std::variant<std::int64_t, double, std::string, Color, Font>;
using Attributes = std::map<std::string, AttributeValue>;

// Text for an attribute value: numbers as written, colours and fonts by
// their descriptions, strings quoted.
std::string describe(const AttributeValue& value);

class AttributedString {
public:
    // A run: a maximal range whose characters share the same attributes.
    struct Run {
        Range range;
        Attributes attributes;
        bool operator==(const Run&) const = default;
    };

    AttributedString() = default;
    explicit AttributedString(std::string text, const Attributes& attributes = {});

    const std::string& string() const { return text_; }
    // Length in UTF-16 units.
    std::size_t length() const { return length_; }

    // Sets `name` to `value` over `range`, keeping the other attributes.
    void addAttribute(const std::string& name, AttributeValue value, Range range);
    void addAttributes(const Attributes& attributes, Range range);
    // Replaces all attributes over `range` with `attributes`.
    void setAttributes(const Attributes& attributes, Range range);
    void removeAttribute(const std::string& name, Range range);

    // The attributes of the character at `index`; `effectiveRange`, when
    // given, receives the run they hold over. REQUIRES: index < length().
    Attributes attributesAt(std::size_t index, Range* effectiveRange = nullptr) const;
    // One attribute at `index`; nothing when the character lacks it.
    // REQUIRES: index < length().
    std::optional<AttributeValue> attribute(const std::string& name, std::size_t index) const;

    // The runs from the start to the end; none for an empty string.
    std::vector<Run> runs() const;

    // Replaces the characters of `range` with `text`; the new characters
    // take the attributes of the first replaced character, or of the one
    // before an insertion point (the one after at the start).
    void replaceCharacters(Range range, std::string_view text);
    void append(const AttributedString& other);

    // Edits between these calls are applied at once anyway (nothing is laid
    // out in between); the calls are kept for code written against the
    // platform's batching. They must pair.
    void beginEditing() { ++editingDepth_; }
    void endEditing();

    // The range of the first occurrence of `needle`, or {Range::notFound, 0}
    // when it does not occur (or is empty).
    Range rangeOfString(std::string_view needle) const;

    bool operator==(const AttributedString& other) const { return text_ == other.text_ && runs_ == other.runs_; }

private:
    struct Piece {
        std::size_t length;
        Attributes attributes;
        bool operator==(const Piece&) const = default;
    };

    void checkRange(Range range, const char* operation) const;
    // Makes a piece start at `position`; answers that piece's index
    // (runs_.size() when `position` is the end).
    std::size_t splitAt(std::size_t position);
    template <class Change>
    void change(Range range, const char* operation, Change&& apply);
    void coalesce();

    std::string text_;
    std::size_t length_ = 0;
    std::vector<Piece> runs_;  // lengths sum to length_; no empty pieces
    int editingDepth_ = 0;
};

}  // namespace platform::ui
