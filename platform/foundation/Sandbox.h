// The application's sandbox: the folders where the library keeps its files
// (Documents, Library, Library/Caches, Library/Application Support,
// Library/Logs, Library/Preferences and tmp), all under one root folder.
//
// The host chooses the root with setRoot(); without one it is
// $XDG_DATA_HOME/TRQMerchant, or ~/.local/share/TRQMerchant. Tests give each
// case a fresh temporary root.
//
// Thread-safety: every function may be called from any thread. The root is
// process-wide; changing it while other threads use the sandbox is allowed
// but they may see either root.
#pragma once

#include <cstdint>
#include <filesystem>

namespace platform {

class Sandbox {
public:
    Sandbox() = delete;

    // Makes `root` the sandbox root for the whole process; an empty path
    // returns to the default root. The folder itself is created on first use.
    static void setRoot(std::filesystem::path root);

    // The current root. Creates nothing.
    static std::filesystem::path root();

    // Counts root changes, so holders of paths under the old root (the
    // standard user defaults) can notice that they must follow.
    static std::uint64_t generation();

    // Each returns the folder's path under the current root, creating it
    // and any missing parents owner-only (0700) on demand. When a folder
    // cannot be created the path is still returned; using it then fails.
    static std::filesystem::path documents();
    static std::filesystem::path library();
    static std::filesystem::path caches();              // Library/Caches
    static std::filesystem::path applicationSupport();  // Library/Application Support
    static std::filesystem::path logs();                // Library/Logs
    static std::filesystem::path preferences();         // Library/Preferences
    static std::filesystem::path tmp();
};

}  // namespace platform
