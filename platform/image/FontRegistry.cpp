/*
 * Keeps a process-wide table of fonts by name, with their bytes, an optional source file and the
 * order of registration. registerFontFromFile reads the file and goes through registerFont, the
 * one place that adds entries. The table is reached through fonts_, whose with() runs a function
 * on it under the lock, so byName and order change together.
 */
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
    // Created on first use and never destroyed, so it stays usable while other static objects are
    // torn down at exit.
    static auto* registry = new FontRegistry();
    return *registry;
}

std::optional<Error> FontRegistry::registerFontFromFile(const std::string& name, const std::filesystem::path& file) {
    // The file is read before the table is locked, so slow disk access does not hold up other
    // callers.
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
    // The lookup and the insertion share one locked step; split in two, two threads could both
    // find the name free. A duplicate leaves the first font in place.
    const bool added = fonts_.with([&name, &data, &file](Fonts& fonts) {
        if (fonts.byName.count(name) != 0) {
            return false;
        }
        // The file path is empty for fonts registered from bytes alone, and fileForFont relies on
        // that.
        fonts.byName.emplace(name, Font{std::move(data), std::move(file)});
        fonts.order.push_back(name);
        return true;
    });
    if (!added) {
        return registryError(FontRegistryErrorCode::AlreadyRegistered,
                             "The font \"" + name + "\" is already registered.");
    }
    return std::nullopt;
}

bool FontRegistry::unregisterFont(std::string_view name) {
    // The font removed is released outside the lock.
    std::optional<Font> removed = fonts_.with([name](Fonts& fonts) -> std::optional<Font> {
        auto it = fonts.byName.find(name);
        if (it == fonts.byName.end()) {
            return std::nullopt;
        }
        // Moved out before the erase, which would otherwise destroy the font's bytes while the
        // lock is held.
        Font font = std::move(it->second);
        fonts.byName.erase(it);
        // The name must leave order too, or registeredFontNames() would go on listing it.
        fonts.order.erase(std::remove(fonts.order.begin(), fonts.order.end(), name), fonts.order.end());
        return font;
    });
    return removed.has_value();
}

bool FontRegistry::isRegistered(std::string_view name) const {
    return fonts_.with([name](const Fonts& fonts) { return fonts.byName.find(name) != fonts.byName.end(); });
}

std::optional<std::filesystem::path> FontRegistry::fileForFont(std::string_view name) const {
    return fonts_.with([name](const Fonts& fonts) -> std::optional<std::filesystem::path> {
        auto it = fonts.byName.find(name);
        // An unknown name and a font registered without a file give the same answer;
        // isRegistered() tells them apart.
        if (it == fonts.byName.end() || it->second.file.empty()) {
            return std::nullopt;
        }
        return it->second.file;
    });
}

std::optional<Bytes> FontRegistry::dataForFont(std::string_view name) const {
    return fonts_.with([name](const Fonts& fonts) -> std::optional<Bytes> {
        auto it = fonts.byName.find(name);
        if (it == fonts.byName.end()) {
            return std::nullopt;
        }
        // Returns a copy, so the caller's bytes outlive a later unregisterFont().
        return it->second.data;
    });
}

std::vector<std::string> FontRegistry::registeredFontNames() const { return fonts_.get(&Fonts::order); }

}  // namespace platform
