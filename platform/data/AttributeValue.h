// The value of one attribute of a managed object, and the conversions
// between it, JSON and the attribute types of a model.
//
// An AttributeValue is null (std::monostate: the attribute has no value), a
// string, a signed 64-bit integer (all integer widths), a double, a boolean,
// a date or binary data. It is a plain value, safe to copy between threads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "platform/foundation/Bytes.h"
#include "platform/foundation/Date.h"

namespace platform::data {

enum class AttributeType { String, Integer16, Integer32, Integer64, Double, Boolean, Date, Binary };

// The type's name in model files: "string", "integer16", "integer32",
// "integer64", "double", "boolean", "date", "binary".
std::string_view attributeTypeName(AttributeType type);
std::optional<AttributeType> attributeTypeFromName(std::string_view name);

using AttributeValue = std::variant<std::monostate, std::string, std::int64_t, double, bool, Date, Bytes>;

inline bool isNull(const AttributeValue& value) { return std::holds_alternative<std::monostate>(value); }

// The value a JSON value stands for: null is null, strings, integers,
// floating numbers and booleans are themselves, binary JSON values and
// {"$data": "<base64>"} are data. Nothing for arrays, other objects and
// bad base64. Dates have no JSON form of their own: a number becomes a
// date when it is given to a date attribute (seconds since 1970).
std::optional<AttributeValue> attributeValueFromJSON(const nlohmann::json& value);

// The JSON form: dates as seconds since 1970, data as {"$data": "<base64>"}.
nlohmann::json attributeValueToJSON(const AttributeValue& value);

// The value in the form an attribute of `type` keeps it, or nothing when it
// does not fit: null fits every type; integers must lie in the type's range
// (an integral double counts as an integer); doubles take integers too;
// booleans take integers (true when not zero); dates take numbers as
// seconds since 1970; strings and data take only their own kind.
std::optional<AttributeValue> coerceAttributeValue(AttributeType type, const AttributeValue& value);

// A short description for messages ("a string", "the integer 5", "null");
// strings and data are not shown, since records may hold secrets.
std::string describeAttributeValue(const AttributeValue& value);

}  // namespace platform::data
