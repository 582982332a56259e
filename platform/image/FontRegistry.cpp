#include "platform/image/FontRegistry.h"

#include <algorithm>

#include "platform/foundation/FileUtils.h"

namespace platform {

namespace {

Error registryError(FontRegistryErrorCode code, const std::string& description) {
    return Error::withDescription(kFontRegistryErrorDomain, static_cast<std::int64_t>(code), description);
}

}  // namespace

FontRegistry& FontRegistry::shared() {
    static auto* registry = new FontRegistry();
    return *registry;
}

std::optional<Error> FontRegistry::registerFontFromFile(const std::string& name, const std::filesystem::path& file) {
    auto data = readFile(file);
    if (!data) {
        return registryError(FontRegistryErrorCode::FileUnreadable,
                             "The font file \"" + file.string() + "\" could not be read.");
    }
    return registerFont(name, std::move(*data), file);
}

std::optional<Error> FontRegistry::registerFont(const std::string& name, Bytes data, std::filesystem::path file) {
    if (name.empty()) {
        return registryError(FontRegistryErrorCode::InvalidName, "A font needs a name.");
    }
    if (data.empty()) {
        return registryError(FontRegistryErrorCode::FileUnreadable, "The font \"" + name + "\" has no data.");
    }
    std::lock_guard lock(mutex_);
    if (fonts_.count(name) != 0) {
        return registryError(FontRegistryErrorCode::AlreadyRegistered,
                             "The font \"" + name + "\" is already registered.");
    }
    fonts_.emplace(name, Font{std::move(data), std::move(file)});
    order_.push_back(name);
    return std::nullopt;
}

bool FontRegistry::unregisterFont(std::string_view name) {
    std::lock_guard lock(mutex_);
    auto it = fonts_.find(name);
    if (it == fonts_.end()) {
        return false;
    }
    fonts_.erase(it);
    order_.erase(std::remove(order_.begin(), order_.end(), name), order_.end());
    return true;
}

bool FontRegistry::isRegistered(std::string_view name) const {
    std::lock_guard lock(mutex_);
    return fonts_.find(name) != fonts_.end();
}

std::optional<std::filesystem::path> FontRegistry::fileForFont(std::string_view name) const {
    std::lock_guard lock(mutex_);
    auto it = fonts_.find(name);
    if (it == fonts_.end() || it->second.file.empty()) {
        return std::nullopt;
    }
    return it->second.file;
}

std::optional<Bytes> FontRegistry::dataForFont(std::string_view name) const {
    std::lock_guard lock(mutex_);
    auto it = fonts_.find(name);
    if (it == fonts_.end()) {
        return std::nullopt;
    }
    return it->second.data;
}

std::vector<std::string> FontRegistry::registeredFontNames() const {
    std::lock_guard lock(mutex_);
    return order_;
}

}  // namespace platform
