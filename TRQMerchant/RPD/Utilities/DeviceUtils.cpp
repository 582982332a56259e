/*
 * Describes the machine from system calls and provides a random vendor identifier, cached in
 * memory and kept in a file between runs.
 */
#include "TRQMerchant/RPD/Utilities/DeviceUtils.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UUID.h"

namespace {

constexpr const char* kVendorIdentifierFileName = "TRQVendorIdentifier";

std::string hostName() {
    std::array<char, 256> name{};
    // One byte less than the buffer is offered, so the zero-filled array still ends the text when
    // a name takes all 255 characters.
    if (gethostname(name.data(), name.size() - 1) != 0) {
        return {};
    }
    return std::string(name.data());
}

}  // namespace

nlohmann::json DeviceUtils::deviceInfo() {
    struct utsname system {};
    const bool known = uname(&system) == 0;
    const std::string machine = known ? system.machine : "";
    return {
        {kDeviceInfoName, hostName()},
        {kDeviceInfoModel, machine},
        {kDeviceInfoLocalizedModel, machine},
        {kDeviceInfoSystemName, known ? std::string(system.sysname) : std::string()},
        {kDeviceInfoSystemVersion, known ? std::string(system.release) : std::string()},
    };
}

std::string DeviceUtils::identifierForVendor() {
    static std::mutex mutex;
    static std::optional<std::string> cached;
    static std::uint64_t cachedGeneration = 0;

    // Held over the read and the write as well, so two threads making the first call cannot create
    // two different identifiers.
    std::lock_guard lock(mutex);
    const std::uint64_t generation = platform::Sandbox::generation();
    // The cached value counts only for the sandbox generation it was read in; after a change the
    // file is looked up again.
    if (cached && cachedGeneration == generation) {
        return *cached;
    }
    const auto file = platform::Sandbox::applicationSupport() / kVendorIdentifierFileName;
    std::optional<platform::UUID> identifier;
    if (const auto stored = platform::readFile(file)) {
        identifier = platform::UUID::fromString(std::string(stored->begin(), stored->end()));
    }
    // A file whose text is not a UUID counts as absent and is overwritten with a new identifier.
    if (!identifier) {
        identifier = platform::UUID::random();
        // Unstored, it still serves this process; the next run makes another.
        (void)platform::writeFileAtomically(file, identifier->uuidString());
    }
    cached = identifier->uuidString();
    cachedGeneration = generation;
    return *cached;
}
