// A bundle: a folder of resources with an information dictionary
// ("Info.json", one JSON object), string tables ("<table>.strings", one JSON
// object of key -> text), files looked up by name and type, and nested
// bundles ("<name>.bundle" folders inside it).
//
// Thread-safety: a Bundle is immutable once made, apart from caches that
// are filled under a lock; every member may be called from any thread.
// Nothing here throws: unreadable or malformed files read as empty.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

class Bundle {
public:
    // The bundle at `path`, or nullptr when `path` is not a folder.
    static std::shared_ptr<Bundle> atPath(const std::filesystem::path& path);

    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // The parsed "Info.json"; an empty object when the file is missing, is
    // not JSON or does not hold an object.
    const nlohmann::json& infoDictionary() const { return info_; }

    // The path of the resource "name.type" (just "name" when `type` is
    // empty; a leading '.' of `type` is ignored) in the bundle folder or in
    // its `subdirectory`, when such a file or folder exists. Names holding
    // a '/' and subdirectories leading outside the bundle find nothing.
    std::optional<std::filesystem::path> pathForResource(std::string_view name, std::string_view type) const;
    std::optional<std::filesystem::path> pathForResource(std::string_view name, std::string_view type,
                                                         std::string_view subdirectory) const;

    // Every regular file whose name ends in ".type" (every file when `type`
    // is empty) in the bundle folder or its `subdirectory`, sorted by name.
    std::vector<std::filesystem::path> pathsForResourcesOfType(std::string_view type,
                                                               std::string_view subdirectory = {}) const;

    // The nested bundle folder "<name>.bundle"; `name` may carry the
    // ".bundle" suffix already. nullptr when there is no such folder. The
    // same object is answered on every call.
    std::shared_ptr<Bundle> nestedBundle(std::string_view name) const;

    // The text for `key` in the string table `table` ("Localizable" when
    // empty). When the table or the key is missing, or its value is not a
    // string: `value` when it is not empty, otherwise `key`. A table is read
    // once, on first use; a malformed table reads as empty.
    std::string localizedString(std::string_view key, std::string_view value, std::string_view table) const;

    // The library's own resource bundle, set by the host (or a test) once the
    // bundle's location is known; nullptr until then.
    static void setLibraryBundle(std::shared_ptr<Bundle> bundle);
    static std::shared_ptr<Bundle> libraryBundle();

private:
    explicit Bundle(std::filesystem::path path);

    std::optional<std::filesystem::path> folderFor(std::string_view subdirectory) const;

    const std::filesystem::path path_;
    const nlohmann::json info_;

    mutable std::mutex mutex_;
    mutable std::map<std::string, nlohmann::json, std::less<>> tables_;
    mutable std::map<std::string, std::shared_ptr<Bundle>, std::less<>> nested_;
};

}  // namespace platform
