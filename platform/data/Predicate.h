// A fetch's filter: attribute-equals-value tests joined by AND. A test with
// a null value matches objects whose attribute has no value.
//
// A predicate is a plain value (any thread). Its attribute names and values
// are checked against the entity when a fetch runs: an attribute the entity
// does not have, or a value its type cannot take, throws there.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/data/AttributeValue.h"

namespace platform::data {

class Predicate {
public:
    struct Term {
        std::string key;
        AttributeValue value;
    };

    // The attribute `key` equals `value`.
    static Predicate equals(std::string key, AttributeValue value);
    // The same with a JSON value (see attributeValueFromJSON). Throws
    // platform::InternalException (kInvalidAttributeValueException) for
    // JSON that stands for no value (arrays, objects other than data).
    static Predicate equalsJSON(std::string key, const nlohmann::json& value);
    // One equality test per member of the JSON object `values`; throws as
    // above, also when `values` is not an object.
    static Predicate matchingJSON(const nlohmann::json& values);

    // Both this predicate's tests and `other`'s.
    Predicate andPredicate(const Predicate& other) const;

    const std::vector<Term>& terms() const { return terms_; }

private:
    std::vector<Term> terms_;
};

}  // namespace platform::data
