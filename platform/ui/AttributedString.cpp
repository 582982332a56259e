/*
 * Stores UTF-8 text beside a list of attribute pieces whose lengths count UTF-16 units. Attribute
 * edits pass through change(), which checks the range, cuts pieces at both ends with splitAt(),
 * alters those in between and lets coalesce() join equal neighbours. Lookups walk the pieces from
 * the start, adding up lengths to find positions. Equality compares the piece lists directly, so
 * an edit that left equal neighbours unmerged would make two strings with the same styling compare
 * unequal.
 */
#include "platform/ui/AttributedString.h"

#include <charconv>

#include "platform/foundation/InternalException.h"

namespace platform::ui {

std::string describe(const AttributeValue& value) {
    struct Visitor {
        std::string operator()(std::int64_t v) const { return std::to_string(v); }
        std::string operator()(double v) const {
            char buffer[32];
            // Without a format argument, to_chars writes the shortest text that reads back as the
            // same double, which fits in 32 characters. It adds no terminator, hence the end
            // pointer below. A double 1.0 gives "1", just like the integer 1.
            auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
            return std::string(buffer, result.ptr);
        }
        std::string operator()(const std::string& v) const { return "\"" + v + "\""; }
        std::string operator()(const Color& v) const { return v.description(); }
        std::string operator()(const Font& v) const { return v.description(); }
    };
    return std::visit(Visitor{}, value);
}

// The length is measured from the member, after the parameter was moved into it; this relies on
// text_ being declared before length_. Empty text gets no piece, so its attributes are dropped.
AttributedString::AttributedString(std::string text, const Attributes& attributes)
    : text_(std::move(text)), length_(text::length16(text_)) {
    if (length_ > 0) {
        runs_.push_back({length_, attributes});
    }
}

void AttributedString::checkRange(Range range, const char* operation) const {
    // The location is tested first so that the subtraction cannot wrap, and subtracting avoids the
    // overflow that location + length could have. With length 5, {3, 2} and {5, 0} pass while {3,
    // 3} throws.
    if (!range.found() || range.location > length_ || range.length > length_ - range.location) {
        throw InternalException("NSRangeException", std::string(operation) + ": range {" +
                                                        std::to_string(range.location) + ", " +
                                                        std::to_string(range.length) +
                                                        "} out of bounds; string length " + std::to_string(length_));
    }
}

// Walks the pieces with a running start. For lengths 5 and 3, position 5 is already a boundary and
// gives index 1 with no cut; position 2 cuts the first piece into 2 and 3 and also gives 1;
// position 8 gives 2, the end. Cutting inserts a piece, so indexes after the cut move up by one.
std::size_t AttributedString::splitAt(std::size_t position) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < runs_.size(); ++i) {
        if (start == position) {
            return i;
        }
        if (position < start + runs_[i].length) {
            // The tail's length is worked out before the head is shortened, since it depends on
            // the old length.
            Piece tail{start + runs_[i].length - position, runs_[i].attributes};
            runs_[i].length = position - start;
            runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(tail));
            return i + 1;
        }
        start += runs_[i].length;
    }
    return runs_.size();
}

template <class Change>
void AttributedString::change(Range range, const char* operation, Change&& apply) {
    checkRange(range, operation);
    // Tested after the range check, so an empty range with a bad location still throws.
    if (range.length == 0) {
        return;
    }
    // The lower end is cut first: the second cut lies further on and leaves this index valid,
    // whereas the reverse order would let the first cut shift the upper index. For one piece of 10
    // and range {2, 3}, the cuts give 2, 3, 5 with first 1 and last 2, so just the middle piece
    // changes.
    std::size_t first = splitAt(range.location);
    std::size_t last = splitAt(range.end());
    for (std::size_t i = first; i < last; ++i) {
        apply(runs_[i].attributes);
    }
    coalesce();
}

// Rebuilds the list in one pass, dropping empty pieces and extending the last kept piece while the
// attributes match: lengths 2 and 3 with equal attributes followed by a different 4 become 5 and
// 4.
void AttributedString::coalesce() {
    std::vector<Piece> merged;
    for (auto& piece : runs_) {
        if (piece.length == 0) {
            continue;
        }
        if (!merged.empty() && merged.back().attributes == piece.attributes) {
            merged.back().length += piece.length;
        } else {
            merged.push_back(std::move(piece));
        }
    }
    runs_ = std::move(merged);
}

void AttributedString::addAttribute(const std::string& name, AttributeValue value, Range range) {
    // The value is copied, not moved, because the range may cover several pieces and each needs
    // its own.
    change(range, "addAttribute", [&](Attributes& attributes) { attributes[name] = value; });
}

void AttributedString::addAttributes(const Attributes& added, Range range) {
    change(range, "addAttributes", [&](Attributes& attributes) {
        for (const auto& [name, value] : added) {
            attributes[name] = value;
        }
    });
}

void AttributedString::setAttributes(const Attributes& replacement, Range range) {
    change(range, "setAttributes", [&](Attributes& attributes) { attributes = replacement; });
}

void AttributedString::removeAttribute(const std::string& name, Range range) {
    change(range, "removeAttribute", [&](Attributes& attributes) { attributes.erase(name); });
}

// An index equal to the length throws, so an empty string has no valid index. For pieces of 4 and
// 6, index 4 falls in the second and the effective range is {4, 6}.
Attributes AttributedString::attributesAt(std::size_t index, Range* effectiveRange) const {
    if (index >= length_) {
        throw InternalException("NSRangeException", "attributesAt: index " + std::to_string(index) +
                                                        " out of bounds; string length " + std::to_string(length_));
    }
    std::size_t start = 0;
    for (const auto& piece : runs_) {
        if (index < start + piece.length) {
            if (effectiveRange != nullptr) {
                *effectiveRange = {start, piece.length};
            }
            return piece.attributes;
        }
        start += piece.length;
    }
    return {};  // unreachable: the pieces cover the string
}

std::optional<AttributeValue> AttributedString::attribute(const std::string& name, std::size_t index) const {
    auto attributes = attributesAt(index);
    auto found = attributes.find(name);
    if (found == attributes.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::vector<AttributedString::Run> AttributedString::runs() const {
    std::vector<Run> result;
    std::size_t start = 0;
    for (const auto& piece : runs_) {
        result.push_back({{start, piece.length}, piece.attributes});
        start += piece.length;
    }
    return result;
}

void AttributedString::replaceCharacters(Range range, std::string_view replacement) {
    checkRange(range, "replaceCharacters");
    Attributes inherited;
    if (length_ > 0) {
        // Taken before the pieces change. With pieces of 2 and 3, inserting at 2 reads index 1,
        // the first piece's style, while replacing {2, 1} reads index 2, the second's. Inserting
        // at 0 reads index 0.
        std::size_t from = range.length > 0 ? range.location : (range.location > 0 ? range.location - 1 : 0);
        inherited = attributesAt(from);
    }
    std::string updated = text::replacing16(text_, range, replacement);
    std::size_t updatedLength = text::length16(updated);
    std::size_t inserted = text::length16(replacement);
    // replacing16 widens a range that splits a surrogate pair; the removed
    // span is whatever the lengths say it was.
    std::size_t removed = length_ + inserted - updatedLength;
    // The removed count comes from the lengths: 10 units with 3 inserted and a result of 11 means
    // 2 were removed. Both cuts happen before the erase so that whole pieces can be dropped.
    std::size_t first = splitAt(range.location);
    std::size_t last = splitAt(std::min(length_, range.location + removed));
    runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(first), runs_.begin() + static_cast<std::ptrdiff_t>(last));
    if (inserted > 0) {
        runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(first), Piece{inserted, inherited});
    }
    text_ = std::move(updated);
    length_ = updatedLength;
    // The new piece often has the same attributes as a neighbour, since it inherited them, and has
    // to be merged with it.
    coalesce();
}

void AttributedString::append(const AttributedString& other) {
    text_ += other.text_;
    length_ += other.length_;
    for (const auto& piece : other.runs_) {
        runs_.push_back(piece);
    }
    // The last old piece and the first appended one may share attributes.
    coalesce();
}

// The depth is a counter, so pairs may nest. It takes no part in equality.
void AttributedString::endEditing() {
    if (editingDepth_ == 0) {
        throw InternalException("NSInternalInconsistencyException", "endEditing without beginEditing");
    }
    --editingDepth_;
}

Range AttributedString::rangeOfString(std::string_view needle) const {
    if (needle.empty()) {
        return {Range::notFound, 0};
    }
    auto at = text_.find(needle);
    if (at == std::string::npos) {
        return {Range::notFound, 0};
    }
    // The find works in bytes, so the prefix is measured to turn the offset into UTF-16 units: for
    // "b" in "éab" the byte offset is 3 but the location is 2.
    return {text::length16(std::string_view(text_).substr(0, at)), text::length16(needle)};
}

}  // namespace platform::ui
