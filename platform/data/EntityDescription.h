// One entity of a managed-object model: a named kind of record with its
// ordered attributes. Each entity is kept in a table of the store, whose
// table and column names are the entity's and attributes' names.
//
// Names are identifiers (a letter or underscore, then letters, digits or
// underscores; at most 64 characters), unique regardless of case within
// their entity (SQLite compares names without case), and never start with
// "Z_" or "sqlite_" in any case: those are the store's own.
//
// Thread-safety: immutable once made; any thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/data/AttributeDescription.h"
#include "platform/foundation/Error.h"

namespace platform::data {

class EntityDescription {
public:
    // An entity from its description:
    //   {"name": "PaymentCard", "className": "PaymentCard",
    //    "attributes": [{"name": "walletId", "type": "string",
    //                    "optional": true, "defaultValue": ...}, ...]}
    // "className" defaults to the name, "optional" to true, "defaultValue"
    // to none (a JSON value fitting the type; dates as seconds since 1970,
    // data as {"$data": "<base64>"}). On failure returns nullptr and writes
    // an InvalidModel error naming the fault to `error`.
    static std::shared_ptr<const EntityDescription> fromJSON(const nlohmann::json& description, ErrorPtr* error);

    // The same, for descriptions already checked. Throws
    // platform::InternalException when they break the rules above.
    EntityDescription(std::string name, std::string className, std::vector<AttributeDescription> attributes);

    EntityDescription(const EntityDescription&) = delete;
    EntityDescription& operator=(const EntityDescription&) = delete;

    const std::string& name() const { return name_; }
    const std::string& managedObjectClassName() const { return className_; }
    const std::vector<AttributeDescription>& attributes() const { return attributes_; }

    // The attribute named `name` (case matters), or nullptr.
    const AttributeDescription* attribute(std::string_view name) const;
    // Its position in attributes(), or -1.
    int attributeIndex(std::string_view name) const;

    // A fingerprint of what the store's layout depends on: the entity's
    // name and its attributes' names, types and optional flags (not their
    // order, class name or defaults). Equal hashes mean a store table made
    // for one entity serves the other.
    const std::string& versionHash() const { return versionHash_; }

    // The description fromJSON() reads.
    nlohmann::json toJSON() const;

    // True for names that may name entities and attributes.
    static bool isValidName(std::string_view name);

private:
    std::string name_;
    std::string className_;
    std::vector<AttributeDescription> attributes_;
    std::string versionHash_;
};

}  // namespace platform::data
