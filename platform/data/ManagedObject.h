// One object of an entity: its attribute values, read and set by attribute
// name, and its state in the context it belongs to.
//
// Objects are made by a ManagedObjectContext (inserted or fetched). Setting
// a value on a fetched object marks it changed in its context, so the
// context's next save writes it; rollback() puts back the saved values.
//
// Thread-safety: every member may be called from any thread; each object
// guards its values with its own lock. Values are checked when set: an
// attribute the entity does not have throws platform::InternalException
// named kUnknownAttributeException, a value the attribute's type cannot
// take (see coerceAttributeValue) one named kInvalidAttributeValueException.
// The typed getters throw kInvalidAttributeValueException when the
// attribute is of another type.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/data/AttributeValue.h"
#include "platform/data/EntityDescription.h"
#include "platform/foundation/Guarded.h"

namespace platform::data {

class ManagedObjectContext;

class ManagedObject : public std::enable_shared_from_this<ManagedObject> {
public:
    ManagedObject(const ManagedObject&) = delete;
    ManagedObject& operator=(const ManagedObject&) = delete;

    const EntityDescription& entity() const { return *entity_; }
    const std::string& entityName() const { return entity_->name(); }

    // The value of attribute `key`, null when it has none.
    AttributeValue value(std::string_view key) const;
    // Sets attribute `key`; a null value removes it.
    void setValue(std::string_view key, const AttributeValue& value);
    void setValue(std::string_view key, AttributeValue&& value);
    // Sets attribute `key` from JSON (see attributeValueFromJSON); JSON that
    // stands for no value throws kInvalidAttributeValueException.
    void setJSONValue(std::string_view key, const nlohmann::json& value);

    // Typed reads; nothing when the attribute has no value.
    std::optional<std::string> stringValue(std::string_view key) const;
    std::optional<std::int64_t> integerValue(std::string_view key) const;  // any integer width
    std::optional<double> doubleValue(std::string_view key) const;
    std::optional<bool> booleanValue(std::string_view key) const;
    std::optional<Date> dateValue(std::string_view key) const;
    std::optional<Bytes> dataValue(std::string_view key) const;

    // {attribute: value} of every attribute with a value, in JSON form.
    nlohmann::json dictionaryRepresentation() const;

    // The store's key for the object; nothing until it is first saved.
    std::optional<std::int64_t> primaryKey() const;
    // Inserted into its context and not yet saved.
    bool isInserted() const;
    // Deleted in its context (and, after the save, from the store).
    bool isDeleted() const;
    // Changed since it was last saved or fetched.
    bool isUpdated() const;

private:
    friend class ManagedObjectContext;

    ManagedObject(std::shared_ptr<const EntityDescription> entity, std::weak_ptr<ManagedObjectContext> context,
                  std::optional<std::int64_t> primaryKey, std::vector<AttributeValue> values);

    std::size_t indexOf(std::string_view key) const;  // throws for unknown keys
    // Keeps `value` at `index` and, for a saved object, reports the change.
    void store(std::size_t index, AttributeValue value);
    AttributeValue typedValue(std::string_view key, std::initializer_list<AttributeType> types) const;

    // For the context; each takes the object's lock.
    bool belongsTo(const ManagedObjectContext* context) const;
    std::vector<AttributeValue> values() const;
    void setInserted(bool inserted);
    void setDeleted(bool deleted);
    // After a save that wrote `saved`: true when the object changed again
    // meanwhile and stays changed.
    bool didSave(std::optional<std::int64_t> primaryKey, std::vector<AttributeValue> saved);
    void revert();  // back to the saved values
    void detach();  // belongs to no context any more

    // The object's values and its standing in its context, which change
    // together.
    struct State {
        std::weak_ptr<ManagedObjectContext> context;
        std::optional<std::int64_t> primaryKey;
        std::vector<AttributeValue> values;
        std::vector<AttributeValue> saved;
        bool inserted = false;
        bool deleted = false;
        bool changed = false;
    };

    const std::shared_ptr<const EntityDescription> entity_;
    Guarded<State> state_;
};

}  // namespace platform::data
