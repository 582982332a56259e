/*
 * Keeps one process-wide map of font names to files behind a mutex, and hands out fonts as plain
 * name-and-size pairs. Looking a font up by name tries the two built-in names before it consults
 * the map. A font value holds no link to the registry, so it stays usable after the registrations
 * are cleared.
 */
#include "platform/ui/Font.h"

#include <charconv>
#include <fstream>
#include <map>
#include <mutex>

namespace platform::ui {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, std::filesystem::path> fonts;
};

Registry& registry() {
    static Registry* instance = new Registry();  // never destroyed: fonts may be looked up at exit
    return *instance;
}

}  // namespace

std::optional<Font> Font::named(const std::string& name, double size) {
    if (name == kSystemFontName || name == kBoldSystemFontName || isRegistered(name)) {
        return Font(name, size);
    }
    return std::nullopt;
}

bool Font::registerFont(const std::string& name, const std::filesystem::path& file) {
    std::error_code error;
    if (name.empty() || !std::filesystem::is_regular_file(file, error) || !std::ifstream(file).good()) {
        return false;
    }
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // emplace leaves an existing entry untouched and reports false, so the first file registered
    // under a name stays.
    return r.fonts.emplace(name, file).second;
}

bool Font::isRegistered(const std::string& name) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    return r.fonts.count(name) != 0;
}

void Font::unregisterAllFonts() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.fonts.clear();
}

std::string Font::description() const {
    char buffer[32];
    // to_chars adds no terminator, hence the string is cut at result.ptr.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, size_);
    return name_ + " " + std::string(buffer, result.ptr);
}

}  // namespace platform::ui
