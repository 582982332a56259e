/*
 * Finds files inside one folder and serves its information dictionary, string tables and nested
 * bundles. Subdirectories and names are checked as text before they are joined to the bundle's
 * path, and a lookup that fails gives an empty result or the fallback text. The dictionary is read
 * at construction; tables and nested bundles are loaded on first request and cached under the
 * bundle's mutex. The shared library bundle is guarded by a separate, process-wide mutex.
 */
#include "platform/foundation/Bundle.h"

#include <algorithm>
#include <system_error>

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/JSON.h"

namespace platform {

namespace {

nlohmann::json readObjectFile(const std::filesystem::path& file) {
    auto bytes = readFile(file);
    if (!bytes) {
        return nlohmann::json::object();
    }
    auto object = json::parseObject(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    return object ? std::move(*object) : nlohmann::json::object();
}

// A single file name: not empty, no separator, not "." or "..".
bool isPlainName(std::string_view name) {
    return !name.empty() && name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos &&
           name != "." && name != "..";
}

std::string_view withoutLeadingDot(std::string_view type) {
    if (!type.empty() && type.front() == '.') {
        type.remove_prefix(1);
    }
    return type;
}

std::mutex& libraryMutex() {
    static std::mutex mutex;
    return mutex;
}

// Touch the slot only with libraryMutex() held. Being a function-local static, it is made on first
// use, whatever the order of static initialisation elsewhere.
std::shared_ptr<Bundle>& libraryBundleSlot() {
    static std::shared_ptr<Bundle> bundle;
    return bundle;
}

}  // namespace

// info_ is read through path_, which works because path_ is declared first in the class; members
// are initialised in declaration order.
Bundle::Bundle(std::filesystem::path path) : path_(std::move(path)), info_(readObjectFile(path_ / "Info.json")) {}

std::shared_ptr<Bundle> Bundle::atPath(const std::filesystem::path& path) {
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_directory(path, ec)) {
        return nullptr;
    }
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<Bundle>(new Bundle(path));
}

std::optional<std::filesystem::path> Bundle::folderFor(std::string_view subdirectory) const {
    std::filesystem::path relative(subdirectory);
    // Joining an absolute path would replace the bundle's path instead of extending it.
    if (relative.is_absolute()) {
        return std::nullopt;
    }
    // Compares whole components: "a/../b" is refused even though it stays inside, while "a..b" is
    // allowed.
    for (const auto& part : relative) {
        if (part == "..") {
            return std::nullopt;
        }
    }
    // Joining an empty path would add a trailing separator.
    return subdirectory.empty() ? path_ : path_ / relative;
}

std::optional<std::filesystem::path> Bundle::pathForResource(std::string_view name, std::string_view type) const {
    return pathForResource(name, type, {});
}

std::optional<std::filesystem::path> Bundle::pathForResource(std::string_view name, std::string_view type,
                                                             std::string_view subdirectory) const {
    type = withoutLeadingDot(type);
    std::string fileName(name);
    if (!type.empty()) {
        fileName += '.';
        fileName += type;
    }
    auto folder = folderFor(subdirectory);
    // Both checks are needed: an empty name with type "png" makes the acceptable ".png", and a '/'
    // in the type shows up only in the joined name.
    if (!folder || !isPlainName(name) || !isPlainName(fileName)) {
        return std::nullopt;
    }
    std::filesystem::path candidate = *folder / fileName;
    std::error_code ec;
    if (!std::filesystem::exists(candidate, ec)) {
        return std::nullopt;
    }
    return candidate;
}

std::vector<std::filesystem::path> Bundle::pathsForResourcesOfType(std::string_view type,
                                                                   std::string_view subdirectory) const {
    std::vector<std::filesystem::path> paths;
    auto folder = folderFor(subdirectory);
    if (!folder) {
        return paths;
    }
    type = withoutLeadingDot(type);
    std::string suffix = type.empty() ? std::string() : "." + std::string(type);
    std::error_code ec;
    std::filesystem::directory_iterator it(*folder, ec);
    // A folder that cannot be opened gives an empty list; an error part way ends the loop and
    // keeps what was found so far.
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) {
            continue;
        }
        std::string fileName = it->path().filename().string();
        // The name must be longer than the suffix, so a file called just ".png" does not count as
        // a "png" resource.
        if (fileName.size() > suffix.size() && fileName.ends_with(suffix)) {
            paths.push_back(it->path());
        }
    }
    // Directory iteration has no specified order.
    std::sort(paths.begin(), paths.end(),
              [](const auto& a, const auto& b) { return a.filename().string() < b.filename().string(); });
    return paths;
}

std::shared_ptr<Bundle> Bundle::nestedBundle(std::string_view name) const {
    std::string folderName(name);
    if (!folderName.ends_with(".bundle")) {
        folderName += ".bundle";
    }
    // The name ".bundle" passes the plain-name check but has nothing before its suffix.
    if (!isPlainName(name) || folderName == ".bundle") {
        return nullptr;
    }
    // Held across lookup and creation, so two threads asking at once get the same object. "Images"
    // and "Images.bundle" share one cache key.
    std::lock_guard lock(mutex_);
    auto it = nested_.find(folderName);
    if (it != nested_.end()) {
        return it->second;
    }
    // Only a bundle that was found is cached, so a folder created later can still be picked up.
    auto bundle = atPath(path_ / folderName);
    if (bundle) {
        nested_.emplace(folderName, bundle);
    }
    return bundle;
}

std::string Bundle::localizedString(std::string_view key, std::string_view value, std::string_view table) const {
    std::string tableName = table.empty() ? std::string("Localizable") : std::string(table);
    std::string fallback = value.empty() ? std::string(key) : std::string(value);
    if (!isPlainName(tableName)) {
        return fallback;
    }
    // Held while the file is read, so each table is read once. A missing table is cached as an
    // empty object and is not looked for again.
    std::lock_guard lock(mutex_);
    auto it = tables_.find(tableName);
    if (it == tables_.end()) {
        it = tables_.emplace(tableName, readObjectFile(path_ / (tableName + ".strings"))).first;
    }
    auto text = json::string(it->second, key);
    return text ? std::move(*text) : fallback;
}

void Bundle::setLibraryBundle(std::shared_ptr<Bundle> bundle) {
    std::lock_guard lock(libraryMutex());
    libraryBundleSlot() = std::move(bundle);
}

// The caller gets its own shared pointer, which keeps the bundle alive if another one is set
// meanwhile.
std::shared_ptr<Bundle> Bundle::libraryBundle() {
    std::lock_guard lock(libraryMutex());
    return libraryBundleSlot();
}

}  // namespace platform
