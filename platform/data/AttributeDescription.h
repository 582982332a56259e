// One attribute of an entity in a managed-object model: its name, type,
// whether it may be absent, and the value a new object starts with.
// A plain value, immutable once its entity is made; any thread.
#pragma once

#include <string>

#include "platform/data/AttributeValue.h"

namespace platform::data {

struct AttributeDescription {
    std::string name;
    AttributeType type = AttributeType::String;
    // Absent values are allowed; a required attribute must have a value
    // when its object is saved.
    bool optional = true;
    // The value of a new object, and of stored objects when the attribute
    // is added by a migration. Already in the type's form.
    AttributeValue defaultValue;
};

}  // namespace platform::data
