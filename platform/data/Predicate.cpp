/*
 * Builds the list of equality tests that filters a fetch. The JSON factories convert each value
 * and then go through equals(), so a value that does not convert throws before a predicate is
 * returned.
 */
#include "platform/data/Predicate.h"

#include "platform/data/ObjectStoreError.h"
#include "platform/foundation/InternalException.h"

namespace platform::data {

Predicate Predicate::equals(std::string key, AttributeValue value) {
    Predicate predicate;
    predicate.terms_.push_back({std::move(key), std::move(value)});
    return predicate;
}

Predicate Predicate::equalsJSON(std::string key, const nlohmann::json& value) {
    auto converted = attributeValueFromJSON(value);
    if (!converted) {
        throw InternalException(kInvalidAttributeValueException,
                                "The value compared with \"" + key + "\" is not an attribute value");
    }
    return equals(std::move(key), std::move(*converted));
}

Predicate Predicate::matchingJSON(const nlohmann::json& values) {
    if (!values.is_object()) {
        throw InternalException(kInvalidAttributeValueException, "Attribute values to match must be an object");
    }
    // Starts without terms, so an empty object gives a predicate with no tests, while {"a": 1,
    // "b": 2} gives two.
    Predicate predicate;
    for (const auto& [key, value] : values.items()) {
        predicate = predicate.andPredicate(equalsJSON(key, value));
    }
    return predicate;
}

Predicate Predicate::andPredicate(const Predicate& other) const {
    // Works on a copy, leaving both operands unchanged. Terms are not merged: a = 1 joined with a
    // = 2 keeps both.
    Predicate combined = *this;
    combined.terms_.insert(combined.terms_.end(), other.terms_.begin(), other.terms_.end());
    return combined;
}

}  // namespace platform::data
