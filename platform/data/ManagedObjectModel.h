// A managed-object model: the entities a store keeps, in one version.
//
// Models are described in JSON files of the resource bundle:
//  - a model version is a file "<version>.mom" holding
//      {"entities": [<entity>, ...]}   (see EntityDescription::fromJSON);
//  - a versioned model is a folder "<model>.momd" holding one ".mom" file
//    per version and "VersionInfo.json" = {"currentVersionName": "<version>"},
//    which names the version the code uses now. A folder with a single
//    version needs no marker.
//
// A store records the version hashes of the model it was made with (its
// metadata); a model is compatible with a store when the hashes are the
// same for the same set of entities.
//
// Thread-safety: immutable once made; share it freely between threads.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/data/EntityDescription.h"
#include "platform/foundation/Error.h"

namespace platform {
class Bundle;
}

namespace platform::data {

// Keys of a store's metadata dictionary.
inline constexpr const char* kStoreTypeKey = "storeType";
inline constexpr const char* kStoreUUIDKey = "storeUUID";
inline constexpr const char* kStoreModelVersionNameKey = "storeModelVersionName";
inline constexpr const char* kStoreModelVersionHashesKey = "storeModelVersionHashes";
// The entity descriptions themselves, so a migration can see what the store
// holds without finding the old model file.
inline constexpr const char* kStoreModelEntitiesKey = "storeModelEntities";

inline constexpr const char* kModelVersionInfoFile = "VersionInfo.json";
inline constexpr const char* kCurrentVersionNameKey = "currentVersionName";

class ManagedObjectModel {
public:
    // Loads the model at `path`: a ".momd" folder (its current version) or
    // a ".mom" file. On failure returns nullptr with a ModelNotFound error
    // (missing or unreadable file) or an InvalidModel error.
    static std::shared_ptr<const ManagedObjectModel> loadFromPath(const std::filesystem::path& path, ErrorPtr* error);

    // A model from the JSON of one version, named `versionName`.
    static std::shared_ptr<const ManagedObjectModel> fromJSON(const nlohmann::json& description,
                                                              std::string versionName, ErrorPtr* error);

    // The model a store was made with, rebuilt from its metadata; nullptr
    // when the metadata does not hold it.
    static std::shared_ptr<const ManagedObjectModel> fromStoreMetadata(const nlohmann::json& metadata);

    // The paths of every model version in `bundle`, in this order: for each
    // ".momd" folder at its top level (by name), its ".mom" files (by name);
    // then the ".mom" files at its top level (by name).
    static std::vector<std::filesystem::path> versionPathsInBundle(const Bundle& bundle);

    ManagedObjectModel(std::string versionName, std::vector<std::shared_ptr<const EntityDescription>> entities);
    ManagedObjectModel(const ManagedObjectModel&) = delete;
    ManagedObjectModel& operator=(const ManagedObjectModel&) = delete;

    // The version's name: the ".mom" file's name without its extension.
    const std::string& versionName() const { return versionName_; }
    const std::vector<std::shared_ptr<const EntityDescription>>& entities() const { return entities_; }
    // The entity named `name` (case matters), or nullptr.
    std::shared_ptr<const EntityDescription> entity(std::string_view name) const;

    // {entity name: version hash} for every entity.
    nlohmann::json entityVersionHashes() const;
    // True when the store described by `metadata` was made with a model of
    // the same entities and version hashes.
    bool isConfigurationCompatibleWithStoreMetadata(const nlohmann::json& metadata) const;
    // True when both models lay a store out the same way.
    bool isEquivalentTo(const ManagedObjectModel& other) const;

    // {"entities": [...]}, as loadFromPath() reads it.
    nlohmann::json toJSON() const;

private:
    std::string versionName_;
    std::vector<std::shared_ptr<const EntityDescription>> entities_;
};

}  // namespace platform::data
