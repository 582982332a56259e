/*
 * Builds models, which are lists of entity descriptions under a version name, from JSON, from a
 * model file or folder, or from the metadata kept with a store. These routes end in fromJSON(),
 * which checks the entities and reports problems through `error` before the constructor sees them.
 * Whether two models, or a model and a store, fit together is decided by comparing the entities'
 * version hashes, not the version names. toJSON() writes the same "entities" form that fromJSON()
 * reads.
 */
#include "platform/data/ManagedObjectModel.h"

#include <algorithm>
#include <set>
#include <system_error>

#include "platform/data/ObjectStoreError.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/InternalException.h"
#include "platform/foundation/JSON.h"

namespace platform::data {

namespace {

// Folds only the ASCII letters: 'A' is 65 and becomes 97, 'a'. Other bytes, such as those of UTF-8
// text, pass unchanged whatever the locale, so "Note" and "note" become equal but "É" and "é" do
// not.
std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}

std::vector<std::filesystem::path> entriesWithExtension(const std::filesystem::path& folder, std::string_view extension,
                                                        bool folders) {
    std::vector<std::filesystem::path> result;
    std::error_code ec;
    // Errors go to `ec` instead of being thrown, so a folder that is missing or cannot be read
    // gives an empty list. Subfolders are not entered.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const bool isFolder = it->is_directory(ec);
        const bool isFile = it->is_regular_file(ec);
        if (it->path().extension() == extension && ((folders && isFolder) || (!folders && isFile))) {
            result.push_back(it->path());
        }
    }
    // The order of directory iteration is unspecified, so sorting makes the result repeatable. The
    // order is by characters, not by number: "Model 10.mom" comes before "Model 2.mom".
    std::sort(result.begin(), result.end());
    return result;
}

ErrorPtr notFound(const std::filesystem::path& path) {
    return makeObjectStoreError(ObjectStoreErrorCode::ModelNotFound, "No model at " + path.string());
}

}  // namespace

ManagedObjectModel::ManagedObjectModel(std::string versionName,
                                       std::vector<std::shared_ptr<const EntityDescription>> entities)
    : versionName_(std::move(versionName)), entities_(std::move(entities)) {
    std::set<std::string> seen;
    for (const auto& entity : entities_) {
        // The null test comes first because the name is read right after it. fromJSON() has
        // already ruled out both cases with an error, so the exception concerns callers that pass
        // in a list of their own.
        if (!entity || !seen.insert(lowered(entity->name())).second) {
            throw InternalException(kInvalidAttributeValueException,
                                    "a model holds an entity twice or an empty entity");
        }
    }
}

std::shared_ptr<const ManagedObjectModel> ManagedObjectModel::fromJSON(const nlohmann::json& description,
                                                                       std::string versionName, ErrorPtr* error) {
    // The order of the tests matters: operator[] on a const JSON object must not be used with a
    // missing key, so contains() has to come before it. An empty array passes and gives a model
    // without entities.
    if (!description.is_object() || !description.contains("entities") || !description["entities"].is_array()) {
        setError(error, makeObjectStoreError(ObjectStoreErrorCode::InvalidModel,
                                             "Invalid model: \"" + versionName + "\" has no entity list"));
        return nullptr;
    }
    std::vector<std::shared_ptr<const EntityDescription>> entities;
    std::set<std::string> seen;
    for (const auto& item : description["entities"]) {
        auto entity = EntityDescription::fromJSON(item, error);
        if (!entity) {
            // One bad entity rejects the whole model. The reason comes from
            // EntityDescription::fromJSON(), which was given the same `error`.
            return nullptr;
        }
        // Names that differ only in ASCII case count as the same entity, so "Note" and "note"
        // cannot both be in a model.
        if (!seen.insert(lowered(entity->name())).second) {
            setError(error, makeObjectStoreError(ObjectStoreErrorCode::InvalidModel,
                                                 "Invalid model: the entity \"" + entity->name() + "\" appears twice"));
            return nullptr;
        }
        entities.push_back(std::move(entity));
    }
    return std::make_shared<const ManagedObjectModel>(std::move(versionName), std::move(entities));
}

std::shared_ptr<const ManagedObjectModel> ManagedObjectModel::loadFromPath(const std::filesystem::path& path,
                                                                           ErrorPtr* error) {
    std::error_code ec;
    std::filesystem::path file = path;
    // A path that does not exist is not a folder either, so it falls through to readFile() below
    // and ends as ModelNotFound.
    if (std::filesystem::is_directory(path, ec)) {
        // Stays empty when the version file is missing, is not a JSON object or does not name a
        // current version; these cases are treated alike.
        std::optional<std::string> current;
        if (auto info = readFile(path / kModelVersionInfoFile)) {
            if (auto parsed = json::parseObject(toString(*info))) {
                current = json::string(*parsed, kCurrentVersionNameKey);
            }
        }
        if (current) {
            // A current version named "Model 2" leads to "Model 2.mom" in the folder. If that file
            // is missing the load fails below; it does not fall back to another version.
            file = path / (*current + ".mom");
        } else {
            auto versions = entriesWithExtension(path, ".mom", false);
            // Without a named version only a single candidate is accepted. With none or several
            // there is no telling which is current, so this is an error, not a guess.
            if (versions.size() != 1) {
                setError(error, makeObjectStoreError(ObjectStoreErrorCode::ModelNotFound,
                                                     "No current model version in " + path.string()));
                return nullptr;
            }
            file = versions.front();
        }
    }
    auto contents = readFile(file);
    if (!contents) {
        setError(error, notFound(file));
        return nullptr;
    }
    auto parsed = json::parseObject(toString(*contents));
    if (!parsed) {
        setError(error, makeObjectStoreError(ObjectStoreErrorCode::InvalidModel,
                                             "Invalid model: " + file.string() + " is not a JSON object"));
        return nullptr;
    }
    // The version name is the file name without its last extension: "Model 2.mom" gives "Model 2",
    // and "Model.v2.mom" gives "Model.v2".
    return fromJSON(*parsed, file.stem().string(), error);
}

std::shared_ptr<const ManagedObjectModel> ManagedObjectModel::fromStoreMetadata(const nlohmann::json& metadata) {
    const auto* entities = json::array(metadata, kStoreModelEntitiesKey);
    // Null means either that the metadata carries no entity list or, from the call below, that the
    // list is not a valid model. The caller is not told which, as no error is passed on.
    if (entities == nullptr) {
        return nullptr;
    }
    const auto name = json::string(metadata, kStoreModelVersionNameKey).value_or("");
    // The double braces make a JSON object with one member, the shape fromJSON() expects. A
    // missing version name is not a failure and becomes an empty name.
    return fromJSON({{"entities", *entities}}, name, nullptr);
}

std::vector<std::filesystem::path> ManagedObjectModel::versionPathsInBundle(const Bundle& bundle) {
    std::vector<std::filesystem::path> result;
    // Versions inside .momd folders come first, folder by folder, followed by .mom files lying
    // directly in the bundle. Only paths are gathered; no model is opened, so a listed file may
    // still fail to load.
    for (const auto& folder : entriesWithExtension(bundle.path(), ".momd", true)) {
        auto versions = entriesWithExtension(folder, ".mom", false);
        result.insert(result.end(), versions.begin(), versions.end());
    }
    auto topLevel = entriesWithExtension(bundle.path(), ".mom", false);
    result.insert(result.end(), topLevel.begin(), topLevel.end());
    return result;
}

std::shared_ptr<const EntityDescription> ManagedObjectModel::entity(std::string_view name) const {
    for (const auto& entity : entities_) {
        // The lookup is exact in case, although uniqueness is not: in a model with "Note", asking
        // for "note" gives null. Callers have to check for that.
        if (entity->name() == name) {
            return entity;
        }
    }
    return nullptr;
}

nlohmann::json ManagedObjectModel::entityVersionHashes() const {
    nlohmann::json hashes = nlohmann::json::object();
    for (const auto& entity : entities_) {
        // Names are unique within a model, so no hash overwrites another. The JSON object is keyed
        // by name, so models listing the same entities in a different order give equal results.
        hashes[entity->name()] = entity->versionHash();
    }
    return hashes;
}

bool ManagedObjectModel::isConfigurationCompatibleWithStoreMetadata(const nlohmann::json& metadata) const {
    const auto* hashes = json::object(metadata, kStoreModelVersionHashesKey);
    // The two sets must match entirely: a changed hash, or an entity found on one side only, makes
    // the store incompatible. Metadata without hashes is incompatible as well.
    return hashes != nullptr && *hashes == entityVersionHashes();
}

bool ManagedObjectModel::isEquivalentTo(const ManagedObjectModel& other) const {
    // Version names play no part, so two differently named versions with the same entity hashes
    // are equivalent.
    return entityVersionHashes() == other.entityVersionHashes();
}

nlohmann::json ManagedObjectModel::toJSON() const {
    nlohmann::json entities = nlohmann::json::array();
    for (const auto& entity : entities_) {
        // Entities keep the model's order. The version name is not written, so whoever reads this
        // back must supply it to fromJSON() separately.
        entities.push_back(entity->toJSON());
    }
    return {{"entities", std::move(entities)}};
}

}  // namespace platform::data
