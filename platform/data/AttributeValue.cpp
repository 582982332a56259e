/*
 * Carries attribute values between JSON, the variant and the form each attribute type keeps.
 * Reading takes two steps: attributeValueFromJSON() looks only at the JSON kind, then
 * coerceAttributeValue() applies the attribute's type and its range. The second step is what turns
 * a number back into a date, since the JSON form of a date is a plain number. Values that do not
 * fit come back as nothing rather than as an exception.
 */
#include "platform/data/AttributeValue.h"

#include <cmath>
#include <limits>
#include <type_traits>

#include "platform/foundation/JSON.h"

namespace platform::data {

namespace {

struct TypeName {
    AttributeType type;
    std::string_view name;
};

// Both name lookups scan this table, so a new type needs one entry here to be written and read
// back. The names are literals, so the views handed out stay valid.
constexpr TypeName kTypeNames[] = {
    {AttributeType::String, "string"},       {AttributeType::Integer16, "integer16"},
    {AttributeType::Integer32, "integer32"}, {AttributeType::Integer64, "integer64"},
    {AttributeType::Double, "double"},       {AttributeType::Boolean, "boolean"},
    {AttributeType::Date, "date"},           {AttributeType::Binary, "binary"},
};

// The whole number a double holds: 3.0 gives 3, while 2.5, NaN and the infinities give nothing.
std::optional<std::int64_t> integralDouble(double number) {
    // 2^63 itself does not fit; everything below it does.
    if (!std::isfinite(number) || std::trunc(number) != number || number < -9223372036854775808.0 ||
        number >= 9223372036854775808.0) {
        return std::nullopt;
    }
    // The range test has to come first, since converting a double outside the target's range is
    // undefined behavior.
    return static_cast<std::int64_t>(number);
}

// Narrows by range only; the result stays a 64-bit integer for every width. For Integer16, 32767
// passes and 32768 gives nothing. Integer64 keeps the full limits, so nothing is refused.
std::optional<AttributeValue> integerInRange(std::int64_t number, AttributeType type) {
    std::int64_t low = std::numeric_limits<std::int64_t>::min();
    std::int64_t high = std::numeric_limits<std::int64_t>::max();
    if (type == AttributeType::Integer16) {
        low = std::numeric_limits<std::int16_t>::min();
        high = std::numeric_limits<std::int16_t>::max();
    } else if (type == AttributeType::Integer32) {
        low = std::numeric_limits<std::int32_t>::min();
        high = std::numeric_limits<std::int32_t>::max();
    }
    if (number < low || number > high) {
        return std::nullopt;
    }
    return AttributeValue(number);
}

}  // namespace

std::string_view attributeTypeName(AttributeType type) {
    for (const auto& entry : kTypeNames) {
        if (entry.type == type) {
            return entry.name;
        }
    }
    // Reached for a value that has no table entry. attributeTypeFromName() does not take this word
    // back.
    return "unknown";
}

// The match is exact, case included: "string" is found, "String" is not.
std::optional<AttributeType> attributeTypeFromName(std::string_view name) {
    for (const auto& entry : kTypeNames) {
        if (entry.name == name) {
            return entry.type;
        }
    }
    return std::nullopt;
}

std::optional<AttributeValue> attributeValueFromJSON(const nlohmann::json& value) {
    // The JSON kind decides the alternative, so 1 becomes an integer and 1.0 a double even though
    // they are equal.
    switch (value.type()) {
        case nlohmann::json::value_t::null:
            return AttributeValue();
        case nlohmann::json::value_t::string:
            return AttributeValue(value.get<std::string>());
        case nlohmann::json::value_t::boolean:
            return AttributeValue(value.get<bool>());
        case nlohmann::json::value_t::number_integer:
            return AttributeValue(value.get<std::int64_t>());
        // The JSON parser gives non-negative integers this kind, so ordinary numbers such as 5
        // come through here. Above 2^63 - 1 the signed cast could not keep the value, so
        // 9223372036854775808 is refused.
        case nlohmann::json::value_t::number_unsigned: {
            const auto number = value.get<std::uint64_t>();
            if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                return std::nullopt;
            }
            return AttributeValue(static_cast<std::int64_t>(number));
        }
        case nlohmann::json::value_t::number_float:
            return AttributeValue(value.get<double>());
        case nlohmann::json::value_t::binary: {
            const auto& binary = value.get_binary();
            return AttributeValue(Bytes(binary.begin(), binary.end()));
        }
        case nlohmann::json::value_t::object:
            if (auto bytes = json::dataFromValue(value)) {
                return AttributeValue(std::move(*bytes));
            }
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

nlohmann::json attributeValueToJSON(const AttributeValue& value) {
    return std::visit(
        [](const auto& item) -> nlohmann::json {
            using T = std::decay_t<decltype(item)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return nullptr;
            } else if constexpr (std::is_same_v<T, Date>) {
                // Read back, this is a plain number; only coercion to the Date type makes it a
                // date again.
                return item.timeIntervalSince1970();
            } else if constexpr (std::is_same_v<T, Bytes>) {
                return json::valueFromData(item);
            } else {
                // The remaining alternatives, string, integer, double and boolean, convert to JSON
                // directly.
                return item;
            }
        },
        value);
}

// A value already in the type's form comes back unchanged, so coercing twice gives the same result
// as once.
std::optional<AttributeValue> coerceAttributeValue(AttributeType type, const AttributeValue& value) {
    // Null passes before the type is looked at. Whether the attribute may be absent is not judged
    // here.
    if (isNull(value)) {
        return value;
    }
    const auto* integer = std::get_if<std::int64_t>(&value);
    const auto* floating = std::get_if<double>(&value);
    switch (type) {
        case AttributeType::String:
            if (std::holds_alternative<std::string>(value)) {
                return value;
            }
            return std::nullopt;
        case AttributeType::Integer16:
        case AttributeType::Integer32:
        case AttributeType::Integer64:
            if (integer != nullptr) {
                return integerInRange(*integer, type);
            }
            // A double goes through two tests: 7.0 becomes 7 and then meets the range, 7.5 stops
            // at the first, and 40000.0 for Integer16 stops at the second.
            if (floating != nullptr) {
                if (auto whole = integralDouble(*floating)) {
                    return integerInRange(*whole, type);
                }
            }
            return std::nullopt;
        case AttributeType::Double:
            if (floating != nullptr) {
                return value;
            }
            if (integer != nullptr) {
                // Beyond 2^53 a double cannot hold every integer, so 9007199254740993 becomes
                // 9007199254740992.
                return AttributeValue(static_cast<double>(*integer));
            }
            return std::nullopt;
        case AttributeType::Boolean:
            if (std::holds_alternative<bool>(value)) {
                return value;
            }
            // 0 is false, and 2 or -1 is true. A double is refused, even 1.0.
            if (integer != nullptr) {
                return AttributeValue(*integer != 0);
            }
            return std::nullopt;
        case AttributeType::Date:
            if (std::holds_alternative<Date>(value)) {
                return value;
            }
            if (integer != nullptr) {
                return AttributeValue(Date::fromTimeIntervalSince1970(static_cast<double>(*integer)));
            }
            // NaN and the infinities name no moment, so they are turned away before a date is
            // made.
            if (floating != nullptr && std::isfinite(*floating)) {
                return AttributeValue(Date::fromTimeIntervalSince1970(*floating));
            }
            return std::nullopt;
        case AttributeType::Binary:
            if (std::holds_alternative<Bytes>(value)) {
                return value;
            }
            return std::nullopt;
    }
    // Every enumerator returns inside the switch; this serves a type value outside them.
    return std::nullopt;
}

// Numbers and booleans appear with their value, the other kinds without their content.
// std::to_string() writes six decimals, so 0.5 reads "the number 0.500000".
std::string describeAttributeValue(const AttributeValue& value) {
    return std::visit(
        [](const auto& item) -> std::string {
            using T = std::decay_t<decltype(item)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return "null";
            } else if constexpr (std::is_same_v<T, std::string>) {
                return "a string";
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return "the integer " + std::to_string(item);
            } else if constexpr (std::is_same_v<T, double>) {
                return "the number " + std::to_string(item);
            } else if constexpr (std::is_same_v<T, bool>) {
                return item ? "the boolean true" : "the boolean false";
            } else if constexpr (std::is_same_v<T, Date>) {
                return "a date";
            } else {
                return "data of " + std::to_string(item.size()) + " bytes";
            }
        },
        value);
}

}  // namespace platform::data
