// How a store made for one model version becomes a store for another.
//
// The changes a mapping carries out are always the lightweight ones, worked
// out from the two models: entities and attributes are matched by name;
// entities and attributes only in the destination are added (an added
// attribute takes its default value), those only in the source are removed,
// and matched attributes keep their values. A mapping cannot be made when a
// matched attribute changes its type, or when an attribute that must have a
// value is added, or becomes required, without a default value.
//
// A mapping is either inferred on the spot (inferredMapping) or explicit:
// a file "<anything>.cdm" at the top level of a bundle, holding
//   {"sourceModel": "<version name>", "destinationModel": "<version name>"}
// that allows the step between those two model versions of the bundle.
//
// Thread-safety: immutable once made; any thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/data/ManagedObjectModel.h"
#include "platform/foundation/Error.h"

namespace platform {
class Bundle;
}

namespace platform::data {

class MappingModel {
public:
    // Where each destination attribute's values come from.
    struct AttributeMapping {
        const AttributeDescription* destination;  // in the destination entity
        std::optional<std::string> sourceName;    // none: the attribute is new
        bool fillsNullWithDefault = false;        // it became required: nulls take the default
    };
    struct EntityMapping {
        std::shared_ptr<const EntityDescription> destination;
        std::shared_ptr<const EntityDescription> source;  // nullptr: the entity is new
        std::vector<AttributeMapping> attributes;         // in destination order
        // True when the source table already has the destination's layout.
        bool unchanged = false;
    };

    // The lightweight mapping between the two models; nullptr with a
    // MigrationFailed error naming the first change it cannot make.
    static std::shared_ptr<const MappingModel> inferredMapping(std::shared_ptr<const ManagedObjectModel> source,
                                                               std::shared_ptr<const ManagedObjectModel> destination,
                                                               ErrorPtr* error);

    // The explicit mapping in `bundle` from `source` to `destination`:
    // a ".cdm" file whose named model versions (looked up as
    // ManagedObjectModel::versionPathsInBundle orders them) are equivalent
    // to the two models. nullptr when the bundle has none. The mapping's
    // changes are worked out when it is used (see entityMappings()).
    static std::shared_ptr<const MappingModel> findInBundle(const Bundle& bundle,
                                                            std::shared_ptr<const ManagedObjectModel> source,
                                                            std::shared_ptr<const ManagedObjectModel> destination);

    MappingModel(std::shared_ptr<const ManagedObjectModel> source,
                 std::shared_ptr<const ManagedObjectModel> destination, bool isExplicit);
    MappingModel(const MappingModel&) = delete;
    MappingModel& operator=(const MappingModel&) = delete;

    const std::shared_ptr<const ManagedObjectModel>& sourceModel() const { return source_; }
    const std::shared_ptr<const ManagedObjectModel>& destinationModel() const { return destination_; }
    bool isExplicit() const { return explicit_; }

    // The changes, entity by entity, in destination order; nothing with a
    // MigrationFailed error when they cannot be made.
    std::optional<std::vector<EntityMapping>> entityMappings(ErrorPtr* error) const;
    // Source entities the destination no longer has.
    std::vector<std::string> removedEntityNames() const;

private:
    std::shared_ptr<const ManagedObjectModel> source_;
    std::shared_ptr<const ManagedObjectModel> destination_;
    bool explicit_;
};

}  // namespace platform::data
