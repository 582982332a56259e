/*
 * Checks entity descriptions, brings their defaults into the attribute types' form and computes
 * the layout hash. Descriptions come in through fromJSON() or the constructor, and firstFault()
 * holds the shared rules for both. fromJSON() reports a broken rule as an error and returns null,
 * while the constructor throws. The constructor then coerces the defaults and hashes the layout,
 * in that order after the check, because both steps rely on it.
 */
#include "platform/data/EntityDescription.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>

#include "platform/data/ObjectStoreError.h"
#include "platform/foundation/InternalException.h"

namespace platform::data {

namespace {

constexpr std::size_t kMaxNameLength = 64;

// Folds only ASCII letters, whatever the locale, as SQLite does when it compares names. Other
// bytes pass unchanged.
std::string lowered(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return result;
}

// 64-bit FNV-1a, written as 16 hex digits.
std::string fingerprint(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ULL;
    // Read as unsigned char so that a byte above 127 is not sign-extended into the upper bits. The
    // multiplication wraps modulo 2^64, which unsigned arithmetic defines.
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    // Sixteen digits and the terminating null. The format pads with zeros, so the text has the
    // same length for every hash.
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(hash));
    return buffer;
}

// The first rule `attributes` break, or an empty text.
std::string firstFault(std::string_view entityName, const std::vector<AttributeDescription>& attributes) {
    if (!EntityDescription::isValidName(entityName)) {
        return "the entity name \"" + std::string(entityName) + "\" is not a valid name";
    }
    std::set<std::string> seen;
    for (const auto& attribute : attributes) {
        if (!EntityDescription::isValidName(attribute.name)) {
            return "the attribute name \"" + attribute.name + "\" of entity \"" + std::string(entityName) +
                   "\" is not a valid name";
        }
        // The set holds lowered names, so "walletId" and "WalletID" count as the same attribute.
        if (!seen.insert(lowered(attribute.name)).second) {
            return "entity \"" + std::string(entityName) + "\" has the attribute \"" + attribute.name + "\" twice";
        }
        // Coercion serves only as a test here; its result is dropped. A null default passes even
        // for a required attribute.
        if (!coerceAttributeValue(attribute.type, attribute.defaultValue)) {
            return "the default value of \"" + std::string(entityName) + "." + attribute.name + "\" is not a " +
                   std::string(attributeTypeName(attribute.type));
        }
    }
    return {};
}

}  // namespace

bool EntityDescription::isValidName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameLength) {
        return false;
    }
    const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    // A digit may follow but not lead: "card1" is valid and "1card" is not.
    if (!isLetter(name.front())) {
        return false;
    }
    for (char c : name) {
        if (!isLetter(c) && !(c >= '0' && c <= '9')) {
            return false;
        }
    }
    const std::string low = lowered(name);
    // rfind() with position 0 can match only at the start, which makes it a prefix test. "Z_PK" is
    // refused through its lowered form, while "zone" passes.
    return low.rfind("z_", 0) != 0 && low.rfind("sqlite_", 0) != 0;
}

EntityDescription::EntityDescription(std::string name, std::string className,
                                     std::vector<AttributeDescription> attributes)
    : name_(std::move(name)), className_(std::move(className)), attributes_(std::move(attributes)) {
    // Reads the members, since the parameters were moved from in the initializer list.
    if (auto fault = firstFault(name_, attributes_); !fault.empty()) {
        throw InternalException(kInvalidAttributeValueException, fault);
    }
    for (auto& attribute : attributes_) {
        // The dereference relies on firstFault() having coerced the same default with success. An
        // integer 5 given to a Double attribute is kept as 5.0 from here on.
        attribute.defaultValue = *coerceAttributeValue(attribute.type, attribute.defaultValue);
    }
    std::vector<std::string> parts;
    for (const auto& attribute : attributes_) {
        parts.push_back(attribute.name + ":" + std::string(attributeTypeName(attribute.type)) +
                        (attribute.optional ? ":optional" : ":required"));
    }
    // Sorting makes the hash independent of the order in which attributes are listed.
    std::sort(parts.begin(), parts.end());
    // An entity PaymentCard with one optional string walletId gives
    // "PaymentCard;walletId:string:optional". Valid names contain neither ";" nor ":", so two
    // different layouts cannot yield the same text.
    std::string canonical = name_;
    for (const auto& part : parts) {
        canonical += ";" + part;
    }
    versionHash_ = fingerprint(canonical);
}

std::shared_ptr<const EntityDescription> EntityDescription::fromJSON(const nlohmann::json& description,
                                                                     ErrorPtr* error) {
    // Writes the error and returns null, so each check below can leave with a single return.
    const auto fail = [error](const std::string& text) -> std::shared_ptr<const EntityDescription> {
        setError(error, makeObjectStoreError(ObjectStoreErrorCode::InvalidModel, "Invalid model: " + text));
        return nullptr;
    };
    // contains() has to precede the brackets: on a const JSON object, operator[] with a missing
    // key is undefined behavior.
    if (!description.is_object() || !description.contains("name") || !description["name"].is_string()) {
        return fail("an entity has no name");
    }
    const auto name = description["name"].get<std::string>();
    std::string className = name;
    if (description.contains("className")) {
        if (!description["className"].is_string()) {
            return fail("the class name of entity \"" + name + "\" is not a string");
        }
        className = description["className"].get<std::string>();
    }
    std::vector<AttributeDescription> attributes;
    if (description.contains("attributes")) {
        if (!description["attributes"].is_array()) {
            return fail("the attributes of entity \"" + name + "\" are not an array");
        }
        for (const auto& item : description["attributes"]) {
            if (!item.is_object() || !item.contains("name") || !item["name"].is_string()) {
                return fail("an attribute of entity \"" + name + "\" has no name");
            }
            AttributeDescription attribute;
            attribute.name = item["name"].get<std::string>();
            const auto where = "\"" + name + "." + attribute.name + "\"";
            std::optional<AttributeType> type;
            if (item.contains("type") && item["type"].is_string()) {
                type = attributeTypeFromName(item["type"].get<std::string>());
            }
            // A missing type, one that is not a string and an unknown name all end here. The
            // String default of AttributeDescription is never used for a missing type.
            if (!type) {
                return fail("the attribute " + where + " has no known type");
            }
            attribute.type = *type;
            if (item.contains("optional")) {
                if (!item["optional"].is_boolean()) {
                    return fail("the optional flag of " + where + " is not a boolean");
                }
                attribute.optional = item["optional"].get<bool>();
            }
            if (item.contains("defaultValue")) {
                // Only the JSON form is judged here, so an array fails now. A string default for
                // an integer attribute gets past this point and is caught by firstFault() below.
                auto value = attributeValueFromJSON(item["defaultValue"]);
                if (!value) {
                    return fail("the default value of " + where + " has no value form");
                }
                attribute.defaultValue = *value;
            }
            attributes.push_back(std::move(attribute));
        }
    }
    // Run before construction, so that a broken rule becomes an InvalidModel error and not the
    // constructor's exception.
    if (auto fault = firstFault(name, attributes); !fault.empty()) {
        return fail(fault);
    }
    return std::make_shared<const EntityDescription>(name, className, std::move(attributes));
}

const AttributeDescription* EntityDescription::attribute(std::string_view name) const {
    const int index = attributeIndex(name);
    // The negative index is tested before the cast, which would turn -1 into a huge position. The
    // pointer leads into this entity's own list and lasts as long as the entity.
    return index < 0 ? nullptr : &attributes_[static_cast<std::size_t>(index)];
}

// Compares case exactly, unlike the uniqueness check: "walletid" does not find "walletId".
int EntityDescription::attributeIndex(std::string_view name) const {
    for (std::size_t i = 0; i < attributes_.size(); ++i) {
        if (attributes_[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

nlohmann::json EntityDescription::toJSON() const {
    nlohmann::json attributes = nlohmann::json::array();
    for (const auto& attribute : attributes_) {
        nlohmann::json item = {{"name", attribute.name},
                               {"type", std::string(attributeTypeName(attribute.type))},
                               {"optional", attribute.optional}};
        // A null default is left out, and fromJSON() reads the missing key as null again. A date
        // default is written as seconds and becomes a date again when the constructor coerces it.
        if (!isNull(attribute.defaultValue)) {
            item["defaultValue"] = attributeValueToJSON(attribute.defaultValue);
        }
        attributes.push_back(std::move(item));
    }
    return {{"name", name_}, {"className", className_}, {"attributes", std::move(attributes)}};
}

}  // namespace platform::data
