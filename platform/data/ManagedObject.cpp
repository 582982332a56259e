#include "platform/data/ManagedObject.h"

#include <algorithm>

#include "platform/data/ManagedObjectContext.h"
#include "platform/data/ObjectStoreError.h"
#include "platform/foundation/InternalException.h"

namespace platform::data {

ManagedObject::ManagedObject(std::shared_ptr<const EntityDescription> entity,
                             std::weak_ptr<ManagedObjectContext> context, std::optional<std::int64_t> primaryKey,
                             std::vector<AttributeValue> values)
    : entity_(std::move(entity)),
      context_(std::move(context)),
      primaryKey_(primaryKey),
      values_(std::move(values)),
      saved_(values_) {}

std::size_t ManagedObject::indexOf(std::string_view key) const {
    const int index = entity_->attributeIndex(key);
    if (index < 0) {
        throw InternalException(kUnknownAttributeException,
                                "The entity \"" + entity_->name() + "\" has no attribute \"" + std::string(key) + "\"");
    }
    return static_cast<std::size_t>(index);
}

AttributeValue ManagedObject::value(std::string_view key) const {
    const auto index = indexOf(key);
    std::lock_guard lock(mutex_);
    return values_[index];
}

void ManagedObject::setValue(std::string_view key, const AttributeValue& value) {
    const auto index = indexOf(key);
    const auto& attribute = entity_->attributes()[index];
    auto coerced = coerceAttributeValue(attribute.type, value);
    if (!coerced) {
        throw InternalException(kInvalidAttributeValueException,
                                "\"" + entity_->name() + "." + attribute.name + "\" (" +
                                    std::string(attributeTypeName(attribute.type)) + ") cannot take " +
                                    describeAttributeValue(value));
    }
    store(index, std::move(*coerced));
}

void ManagedObject::setValue(std::string_view key, AttributeValue&& value) {
    const auto index = indexOf(key);
    const auto type = entity_->attributes()[index].type;
    // Text and data of their attribute's own kind are kept as given, uncopied.
    if ((type == AttributeType::String && std::holds_alternative<std::string>(value)) ||
        (type == AttributeType::Binary && std::holds_alternative<Bytes>(value))) {
        store(index, std::move(value));
        return;
    }
    setValue(key, static_cast<const AttributeValue&>(value));
}

void ManagedObject::store(std::size_t index, AttributeValue value) {
    std::shared_ptr<ManagedObjectContext> context;
    {
        std::lock_guard lock(mutex_);
        values_[index] = std::move(value);
        if (!inserted_ && !changed_ && primaryKey_) {
            changed_ = true;
            context = context_.lock();
        }
    }
    // Told outside the object's lock: the context takes its own lock first
    // and then objects' locks.
    if (context) {
        context->objectDidChange(shared_from_this());
    }
}

void ManagedObject::setJSONValue(std::string_view key, const nlohmann::json& value) {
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
    if (std::find(types.begin(), types.end(), attribute.type) == types.end()) {
        throw InternalException(kInvalidAttributeValueException, "\"" + entity_->name() + "." + attribute.name +
                                                                     "\" is of type " +
                                                                     std::string(attributeTypeName(attribute.type)));
    }
    std::lock_guard lock(mutex_);
    return values_[index];
}

std::optional<std::string> ManagedObject::stringValue(std::string_view key) const {
    auto value = typedValue(key, {AttributeType::String});
    if (auto* text = std::get_if<std::string>(&value)) {
        return std::move(*text);
    }
    return std::nullopt;
}

std::optional<std::int64_t> ManagedObject::integerValue(std::string_view key) const {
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
    std::lock_guard lock(mutex_);
    nlohmann::json result = nlohmann::json::object();
    for (std::size_t i = 0; i < values_.size(); ++i) {
        if (!isNull(values_[i])) {
            result[entity_->attributes()[i].name] = attributeValueToJSON(values_[i]);
        }
    }
    return result;
}

std::optional<std::int64_t> ManagedObject::primaryKey() const {
    std::lock_guard lock(mutex_);
    return primaryKey_;
}

bool ManagedObject::isInserted() const {
    std::lock_guard lock(mutex_);
    return inserted_;
}

bool ManagedObject::isDeleted() const {
    std::lock_guard lock(mutex_);
    return deleted_;
}

bool ManagedObject::isUpdated() const {
    std::lock_guard lock(mutex_);
    return changed_;
}

std::vector<AttributeValue> ManagedObject::values() const {
    std::lock_guard lock(mutex_);
    return values_;
}

void ManagedObject::setInserted(bool inserted) {
    std::lock_guard lock(mutex_);
    inserted_ = inserted;
}

void ManagedObject::setDeleted(bool deleted) {
    std::lock_guard lock(mutex_);
    deleted_ = deleted;
}

bool ManagedObject::didSave(std::optional<std::int64_t> primaryKey, std::vector<AttributeValue> saved) {
    std::lock_guard lock(mutex_);
    if (primaryKey) {
        primaryKey_ = primaryKey;
    }
    inserted_ = false;
    saved_ = std::move(saved);
    changed_ = values_ != saved_;
    return changed_;
}

void ManagedObject::revert() {
    std::lock_guard lock(mutex_);
    values_ = saved_;
    changed_ = false;
}

void ManagedObject::detach() {
    std::lock_guard lock(mutex_);
    context_.reset();
    inserted_ = false;
    changed_ = false;
}

}  // namespace platform::data
