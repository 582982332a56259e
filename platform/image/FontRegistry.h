// The process's font registry, standing in for the platform's font manager:
// the library registers the fonts of its resource bundle here by name, and
// screens that draw text look them up by that name. The registry keeps the
// font's bytes and the file they came from; it does not parse fonts (nothing
// here draws glyphs), so the caller names each font.
//
// As with the platform's manager, a name can be registered once per process:
// registering it again fails and leaves the first registration in place.
//
// Thread safety: every member may be called from any thread at once without
// outside locking.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Bytes.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Guarded.h"

namespace platform {

inline constexpr const char* kFontRegistryErrorDomain = "com.fendrel.platform.font";

enum class FontRegistryErrorCode : std::int64_t {
    InvalidName = 1,        // the name is empty
    FileUnreadable = 2,     // the file is missing, unreadable or empty
    AlreadyRegistered = 3,  // a font of that name is registered
};

class FontRegistry {
public:
    // The registry of the process, made on first use.
    static FontRegistry& shared();

    // An empty registry of its own (tests); the library uses shared().
    FontRegistry() = default;
    FontRegistry(const FontRegistry&) = delete;
    FontRegistry& operator=(const FontRegistry&) = delete;

    // Reads the file at `file` and registers its bytes as the font `name`.
    // On success returns nothing. On failure returns an error of
    // kFontRegistryErrorDomain and changes nothing.
    // REQUIRES: nothing; any thread.
    std::optional<Error> registerFontFromFile(const std::string& name, const std::filesystem::path& file);

    // Registers `data` as the font `name`; `file` only records where it came
    // from. Fails as registerFontFromFile() does for empty data.
    std::optional<Error> registerFont(const std::string& name, Bytes data, std::filesystem::path file = {});

    // Removes the font `name`; false when it was not registered.
    bool unregisterFont(std::string_view name);

    bool isRegistered(std::string_view name) const;
    // The file the font `name` was read from; nothing when it is not
    // registered or was given as bytes alone.
    std::optional<std::filesystem::path> fileForFont(std::string_view name) const;
    // The bytes of the font `name`; nothing when it is not registered.
    std::optional<Bytes> dataForFont(std::string_view name) const;
    // Every registered name, in registration order.
    std::vector<std::string> registeredFontNames() const;

private:
    struct Font {
        Bytes data;
        std::filesystem::path file;
    };

    // The fonts by name, and their names in registration order.
    struct Fonts {
        std::map<std::string, Font, std::less<>> byName;
        std::vector<std::string> order;
    };

    Guarded<Fonts> fonts_;
};

}  // namespace platform
