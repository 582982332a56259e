/*
 * Holds an object's attribute values in the order of its entity's attributes, so a name is turned
 * into an index once and that index serves both lists. Setters check the name and the type first
 * and then go through store(), which swaps the value in under the object's lock and tells the
 * context about the first change since the last save. Next to the current values lies a copy of
 * the saved ones; didSave() compares the two and revert() copies the saved ones back. The context
 * drives the inserted and deleted flags and calls didSave(), revert() and detach() as it saves or
 * rolls back.
 */
#include "platform/data/ManagedObject.h"

#include <algorithm>
#include <utility>

#include "platform/data/ManagedObjectContext.h"
#include "platform/data/ObjectStoreError.h"
#include "platform/foundation/InternalException.h"

namespace platform::data {

// The given values fill both lists, so a new object starts out unchanged. The order matters:
// `values` is copied into the first list before it is moved into the second, and designated
// initialisers run in the order written.
ManagedObject::ManagedObject(std::shared_ptr<const EntityDescription> entity,
                             std::weak_ptr<ManagedObjectContext> context, std::optional<std::int64_t> primaryKey,
                             std::vector<AttributeValue> values)
    : entity_(std::move(entity)),
      state_(State{
          .context = std::move(context), .primaryKey = primaryKey, .values = values, .saved = std::move(values)}) {}

std::size_t ManagedObject::indexOf(std::string_view key) const {
    const int index = entity_->attributeIndex(key);
    // attributeIndex() reports an unknown name as a negative number. It has to be caught before
    // the cast, which would turn -1 into a huge index.
    if (index < 0) {
        throw InternalException(kUnknownAttributeException,
                                "The entity \"" + entity_->name() + "\" has no attribute \"" + std::string(key) + "\"");
    }
    return static_cast<std::size_t>(index);
}

AttributeValue ManagedObject::value(std::string_view key) const {
    const auto index = indexOf(key);
    // The value is copied while the lock is held, so the caller's copy is unaffected by later sets
    // from other threads.
    return state_.with([index](const State& state) { return state.values[index]; });
}

void ManagedObject::setValue(std::string_view key, const AttributeValue& value) {
    const auto index = indexOf(key);
    const auto& attribute = entity_->attributes()[index];
    // Coercion happens before the lock is taken and before anything is stored, so a value the type
    // refuses leaves the object as it was.
    auto coerced = coerceAttributeValue(attribute.type, value);
    if (!coerced) {
        throw InternalException(kInvalidAttributeValueException, "\"" + entity_->name() + "." + attribute.name +
                                                                     "\" (" +
                                                                     std::string(attributeTypeName(attribute.type)) +
                                                                     ") cannot take " + describeAttributeValue(value));
    }
    store(index, std::move(*coerced));
}

void ManagedObject::setValue(std::string_view key, AttributeValue&& value) {
    const auto index = indexOf(key);
    const auto type = entity_->attributes()[index].type;
    // Text and data of their attribute's own kind are kept as given, uncopied.
    if ((type == AttributeType::String && std::holds_alternative<std::string>(value)) ||
        (type == AttributeType::Binary && std::holds_alternative<Bytes>(value))) {
        // The type is already right here, so coercion is skipped and a large text or blob is moved
        // in. A null for such an attribute does not match either test and goes the ordinary way
        // below.
        store(index, std::move(value));
        return;
    }
    // The cast picks the const overload; without it the call would choose this one again and
    // recurse without end.
    setValue(key, static_cast<const AttributeValue&>(value));
}

void ManagedObject::store(std::size_t index, AttributeValue value) {
    // The value replaced ends in `value`, released outside the lock.
    const auto context = state_.with([index, &value](State& state) -> std::shared_ptr<ManagedObjectContext> {
        std::swap(state.values[index], value);
        // Only the first change of an object that has a key is reported. An inserted object is
        // already on the context's list of inserts, and one already marked changed has been
        // reported before. The new value is not compared with the old one, so setting an equal
        // value counts as a change too.
        if (!state.inserted && !state.changed && state.primaryKey) {
            state.changed = true;
            // Gives null when the context is gone or the object was detached; the value is still
            // kept, but nobody is told.
            return state.context.lock();
        }
        return nullptr;
    });
    // Told outside the object's lock: the context takes its own lock first
    // and then objects' locks.
    if (context) {
        context->objectDidChange(shared_from_this());
    }
}

void ManagedObject::setJSONValue(std::string_view key, const nlohmann::json& value) {
    // JSON is checked in two steps: here it must stand for some attribute value, and setValue()
    // then checks that value against the attribute's type. Moving the result lets long text
    // through without a copy.
    auto converted = attributeValueFromJSON(value);
    if (!converted) {
        throw InternalException(kInvalidAttributeValueException, "The value given for \"" + entity_->name() + "." +
                                                                     std::string(key) + "\" is not an attribute value");
    }
    setValue(key, std::move(*converted));
}

AttributeValue ManagedObject::typedValue(std::string_view key, std::initializer_list<AttributeType> types) const {
    const auto index = indexOf(key);
    const auto& attribute = entity_->attributes()[index];
    // The test is on the declared type, not on the value held, so asking for the text of an
    // integer attribute throws even while that attribute is null.
    if (std::find(types.begin(), types.end(), attribute.type) == types.end()) {
        throw InternalException(kInvalidAttributeValueException, "\"" + entity_->name() + "." + attribute.name +
                                                                     "\" is of type " +
                                                                     std::string(attributeTypeName(attribute.type)));
    }
    return state_.with([index](const State& state) { return state.values[index]; });
}

std::optional<std::string> ManagedObject::stringValue(std::string_view key) const {
    auto value = typedValue(key, {AttributeType::String});
    if (auto* text = std::get_if<std::string>(&value)) {
        // `value` is this call's own copy, so moving the text out of it does not touch the object.
        return std::move(*text);
    }
    return std::nullopt;
}

std::optional<std::int64_t> ManagedObject::integerValue(std::string_view key) const {
    // The three integer widths share one 64-bit form in memory, so a single std::get_if covers
    // them.
    auto value = typedValue(key, {AttributeType::Integer16, AttributeType::Integer32, AttributeType::Integer64});
    if (auto* number = std::get_if<std::int64_t>(&value)) {
        return *number;
    }
    return std::nullopt;
}

std::optional<double> ManagedObject::doubleValue(std::string_view key) const {
    auto value = typedValue(key, {AttributeType::Double});
    if (auto* number = std::get_if<double>(&value)) {
        return *number;
    }
    return std::nullopt;
}

std::optional<bool> ManagedObject::booleanValue(std::string_view key) const {
    auto value = typedValue(key, {AttributeType::Boolean});
    if (auto* flag = std::get_if<bool>(&value)) {
        return *flag;
    }
    return std::nullopt;
}

std::optional<Date> ManagedObject::dateValue(std::string_view key) const {
    auto value = typedValue(key, {AttributeType::Date});
    if (auto* date = std::get_if<Date>(&value)) {
        return *date;
    }
    return std::nullopt;
}

std::optional<Bytes> ManagedObject::dataValue(std::string_view key) const {
    auto value = typedValue(key, {AttributeType::Binary});
    if (auto* bytes = std::get_if<Bytes>(&value)) {
        return std::move(*bytes);
    }
    return std::nullopt;
}

nlohmann::json ManagedObject::dictionaryRepresentation() const {
    // The whole dictionary is built under one lock, so it shows the values of a single moment.
    // Null attributes are left out rather than written as JSON null.
    return state_.with([this](const State& state) {
        nlohmann::json result = nlohmann::json::object();
        for (std::size_t i = 0; i < state.values.size(); ++i) {
            if (!isNull(state.values[i])) {
                result[entity_->attributes()[i].name] = attributeValueToJSON(state.values[i]);
            }
        }
        return result;
    });
}

std::optional<std::int64_t> ManagedObject::primaryKey() const { return state_.get(&State::primaryKey); }

bool ManagedObject::isInserted() const { return state_.get(&State::inserted); }

bool ManagedObject::isDeleted() const { return state_.get(&State::deleted); }

bool ManagedObject::isUpdated() const { return state_.get(&State::changed); }

bool ManagedObject::belongsTo(const ManagedObjectContext* context) const {
    // A detached object, or one whose context is gone, yields a null pointer here and so matches
    // no live context.
    return state_.with([context](const State& state) { return state.context.lock().get() == context; });
}

std::vector<AttributeValue> ManagedObject::values() const { return state_.get(&State::values); }

void ManagedObject::setInserted(bool inserted) { state_.set(&State::inserted, inserted); }

void ManagedObject::setDeleted(bool deleted) { state_.set(&State::deleted, deleted); }

bool ManagedObject::didSave(std::optional<std::int64_t> primaryKey, std::vector<AttributeValue> saved) {
    // The saved values replaced end in `saved`, released outside the lock.
    return state_.with([&primaryKey, &saved](State& state) {
        // Inserts pass their new key; updates pass none and keep the key they have.
        if (primaryKey) {
            state.primaryKey = primaryKey;
        }
        state.inserted = false;
        std::swap(state.saved, saved);
        // Values may have been set while the store was writing. If 1 was written and the object
        // now holds 2, `saved` becomes 1, the lists differ and the object stays changed, so the
        // next save writes 2.
        state.changed = state.values != state.saved;
        return state.changed;
    });
}

void ManagedObject::revert() {
    // The values reverted are released outside the lock.
    const auto reverted = state_.with([](State& state) {
        state.changed = false;
        // The current values are replaced by a copy of the saved ones, which stay in place for a
        // later revert. The old list is handed out of the lambda so that it is destroyed after the
        // lock is released.
        return std::exchange(state.values, state.saved);
    });
}

void ManagedObject::detach() {
    // The values, the key and the deleted flag survive, so the object stays readable and one
    // deleted by a save still says so. Later sets are kept but reach no context.
    state_.with([](State& state) {
        state.context.reset();
        state.inserted = false;
        state.changed = false;
    });
}

}  // namespace platform::data
