// Helpers that write model versions and mapping files the way the resource
// bundle holds them, for the object-store suites.
#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/data/ManagedObjectModel.h"
#include "platform/foundation/FileUtils.h"

namespace datatest {

// Lists are vectors so that a one-element list stays a list (a braced
// nlohmann::json of one element would be that element).
using List = std::vector<nlohmann::json>;

// {"name": name, "attributes": attributes}
inline nlohmann::json entity(const std::string& name, const List& attributes) {
    nlohmann::json result = {{"name", name}};
    result["attributes"] = attributes;
    return result;
}

inline nlohmann::json attribute(const std::string& name, const std::string& type, bool optional = true) {
    return {{"name", name}, {"type", type}, {"optional", optional}};
}

inline nlohmann::json attribute(const std::string& name, const std::string& type, bool optional,
                                nlohmann::json defaultValue) {
    return {{"name", name}, {"type", type}, {"optional", optional}, {"defaultValue", std::move(defaultValue)}};
}

// Writes folder/<version>.mom.
inline std::filesystem::path writeModelVersion(const std::filesystem::path& folder, const std::string& version,
                                               const List& entities) {
    const auto path = folder / (version + ".mom");
    nlohmann::json description = nlohmann::json::object();
    description["entities"] = entities;
    platform::writeFileAtomically(path, description.dump(2));
    return path;
}

inline void writeCurrentVersion(const std::filesystem::path& momd, const std::string& version) {
    platform::writeFileAtomically(momd / "VersionInfo.json", nlohmann::json{{"currentVersionName", version}}.dump());
}

// Writes bundle/<file>.cdm allowing the step source -> destination.
inline void writeMapping(const std::filesystem::path& bundle, const std::string& file, const std::string& source,
                         const std::string& destination) {
    platform::writeFileAtomically(bundle / (file + ".cdm"),
                                  nlohmann::json{{"sourceModel", source}, {"destinationModel", destination}}.dump());
}

inline std::shared_ptr<const platform::data::ManagedObjectModel> model(const List& entities,
                                                                       const std::string& version = "V1") {
    platform::ErrorPtr error;
    nlohmann::json description = nlohmann::json::object();
    description["entities"] = entities;
    auto result = platform::data::ManagedObjectModel::fromJSON(description, version, &error);
    if (!result) {
        throw std::runtime_error(error ? error->localizedDescription() : "bad model");
    }
    return result;
}

}  // namespace datatest
