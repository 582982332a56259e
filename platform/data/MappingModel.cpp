/*
 * Works out, by name, what must change in a store's tables to take them from a source model to a
 * destination model. inferredMapping() and findInBundle() both give an object that holds just the
 * two models; entityMappings() computes the plan anew on each call. The inferred route runs that
 * computation once as a test, while the explicit route leaves it, and its errors, to the moment of
 * use. The plan covers what the destination has, so removedEntityNames() must be asked for what
 * has to go.
 */
#include "platform/data/MappingModel.h"

#include "platform/data/ObjectStoreError.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/JSON.h"

namespace platform::data {

MappingModel::MappingModel(std::shared_ptr<const ManagedObjectModel> source,
                           std::shared_ptr<const ManagedObjectModel> destination, bool isExplicit)
    : source_(std::move(source)), destination_(std::move(destination)), explicit_(isExplicit) {}

// Both models must be non-null, since entityMappings() dereferences them.
std::shared_ptr<const MappingModel> MappingModel::inferredMapping(std::shared_ptr<const ManagedObjectModel> source,
                                                                  std::shared_ptr<const ManagedObjectModel> destination,
                                                                  ErrorPtr* error) {
    auto mapping = std::make_shared<const MappingModel>(std::move(source), std::move(destination), false);
    // The plan is computed for its verdict and then dropped; later calls work it out again from
    // the same immutable models.
    if (!mapping->entityMappings(error)) {
        return nullptr;
    }
    return mapping;
}

std::shared_ptr<const MappingModel> MappingModel::findInBundle(const Bundle& bundle,
                                                               std::shared_ptr<const ManagedObjectModel> source,
                                                               std::shared_ptr<const ManagedObjectModel> destination) {
    if (!source || !destination) {
        return nullptr;
    }
    const auto versions = ManagedObjectModel::versionPathsInBundle(bundle);
    // A name alone does not settle a match: the same file name may occur in several folders, so
    // each one is loaded until one is equivalent to the model. A version that fails to load is
    // passed over.
    const auto matches = [&versions](const std::string& name, const ManagedObjectModel& model) {
        for (const auto& path : versions) {
            if (path.stem().string() != name) {
                continue;
            }
            auto candidate = ManagedObjectModel::loadFromPath(path, nullptr);
            if (candidate && candidate->isEquivalentTo(model)) {
                return true;
            }
        }
        return false;
    };
    for (const auto& file : bundle.pathsForResourcesOfType("cdm")) {
        auto contents = readFile(file);
        auto description = contents ? json::parseObject(toString(*contents)) : std::nullopt;
        if (!description) {
            continue;
        }
        auto sourceName = json::string(*description, "sourceModel");
        auto destinationName = json::string(*description, "destinationModel");
        if (sourceName && destinationName && matches(*sourceName, *source) && matches(*destinationName, *destination)) {
            return std::make_shared<const MappingModel>(source, destination, true);
        }
    }
    return nullptr;
}

std::optional<std::vector<MappingModel::EntityMapping>> MappingModel::entityMappings(ErrorPtr* error) const {
    const auto fail = [error](const std::string& text) -> std::optional<std::vector<EntityMapping>> {
        setError(error,
                 makeObjectStoreError(ObjectStoreErrorCode::MigrationFailed, "Cannot migrate the store: " + text));
        return std::nullopt;
    };
    std::vector<EntityMapping> result;
    for (const auto& entity : destination_->entities()) {
        EntityMapping mapping;
        mapping.destination = entity;
        mapping.source = source_->entity(entity->name());
        // The counts are needed besides the position check below: going from (a, b, c) to (a, b)
        // finds a and b in place, and just 3 against 2 shows that a column is dropped.
        mapping.unchanged =
            mapping.source != nullptr && mapping.source->attributes().size() == entity->attributes().size();
        for (std::size_t i = 0; i < entity->attributes().size(); ++i) {
            const auto& attribute = entity->attributes()[i];
            const auto where = "\"" + entity->name() + "." + attribute.name + "\"";
            const bool hasDefault = !isNull(attribute.defaultValue);
            // The pointer reaches into the destination entity, which mapping.destination keeps
            // alive.
            AttributeMapping attributeMapping{&attribute, std::nullopt, false};
            const AttributeDescription* old = mapping.source ? mapping.source->attribute(attribute.name) : nullptr;
            if (old == nullptr) {
                // Rows of a new entity are none, so only stored rows need a value.
                if (mapping.source != nullptr && !attribute.optional && !hasDefault) {
                    return fail("the required attribute " + where + " is added without a default value");
                }
            } else {
                if (old->type != attribute.type) {
                    return fail("the attribute " + where + " changes its type from " +
                                std::string(attributeTypeName(old->type)) + " to " +
                                std::string(attributeTypeName(attribute.type)));
                }
                // The opposite change, from required to optional, needs nothing: stored values
                // stay valid and the layout can still count as unchanged.
                if (old->optional && !attribute.optional) {
                    if (!hasDefault) {
                        return fail("the attribute " + where + " becomes required without a default value");
                    }
                    attributeMapping.fillsNullWithDefault = true;
                }
                attributeMapping.sourceName = old->name;
            }
            // A table keeps its layout only when every column stays where it is.
            if (!mapping.source || i >= mapping.source->attributes().size() ||
                mapping.source->attributes()[i].name != attribute.name || attributeMapping.fillsNullWithDefault) {
                // For (a, b) becoming (b, a) the counts agree, yet index 0 holds a where b is
                // wanted. A column whose nulls must be filled also counts as a change, though it
                // stays in place.
                mapping.unchanged = false;
            }
            mapping.attributes.push_back(attributeMapping);
        }
        result.push_back(std::move(mapping));
    }
    return result;
}

std::vector<std::string> MappingModel::removedEntityNames() const {
    std::vector<std::string> removed;
    for (const auto& entity : source_->entities()) {
        // A renamed entity appears here under its old name and in entityMappings() as a new one,
        // since names are all that is compared.
        if (!destination_->entity(entity->name())) {
            removed.push_back(entity->name());
        }
    }
    return removed;
}

}  // namespace platform::data
