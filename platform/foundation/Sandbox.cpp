/*
 * Resolves one process-wide root folder and hands out fixed folders below it, creating them when
 * they are asked for. The configured root is a single path behind a mutex; while it is empty, the
 * default is worked out from the environment on each call. A separate atomic counter lets holders
 * of older paths notice that the root was set again.
 */
#include "platform/foundation/Sandbox.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Never destroyed: queued work may still ask for folders while the process
// exits.
std::mutex& rootMutex() {
    static auto* mutex = new std::mutex();
    return *mutex;
}

std::filesystem::path& configuredRoot() {
    static auto* root = new std::filesystem::path();
    return *root;
}

std::atomic<std::uint64_t> rootGeneration{0};

// Tries HOME, then the account database, then the temporary folder. A relative HOME is passed over
// because its meaning would change with the working directory.
std::filesystem::path homeDirectory() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return home;
    }
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf() answers -1 when it has no size to suggest; 16384 bytes are used then.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* result = nullptr;
    // A user without an entry gives return value 0 and a null result, so both are checked. The
    // strings of `entry` point into `buffer`; returning a path copies the folder name before the
    // buffer goes away.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result != nullptr &&
        result->pw_dir != nullptr) {
        return result->pw_dir;
    }
    return std::filesystem::temp_directory_path();
}

std::filesystem::path defaultRoot() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // The XDG rules say relative values are invalid and must be ignored.
    if (dataHome != nullptr && dataHome[0] == '/') {
        return std::filesystem::path(dataHome) / "TRQMerchant";
    }
    return homeDirectory() / ".local" / "share" / "TRQMerchant";
}

// mkdir -p with owner-only folders; existing folders keep their modes.
void ensureFolder(const std::filesystem::path& folder) {
    // With an error code, a failed lookup reads as "not a directory" instead of throwing.
    std::error_code ec;
    if (folder.empty() || std::filesystem::is_directory(folder, ec)) {
        return;
    }
    std::filesystem::path parent = folder.parent_path();
    // The root folder is its own parent, so this ends the recursion there. For /a/b with neither
    // present, /a is made before /a/b.
    if (parent != folder) {
        ensureFolder(parent);
    }
    ::mkdir(folder.c_str(), 0700);
}

std::filesystem::path folderUnderRoot(const std::filesystem::path& relative) {
    std::filesystem::path folder = Sandbox::root() / relative;
    ensureFolder(folder);
    return folder;
}

}  // namespace

void Sandbox::setRoot(std::filesystem::path root) {
    std::lock_guard lock(rootMutex());
    configuredRoot() = std::move(root);
    // Counted after the path is stored and under the same lock, so a caller that sees the new
    // number and then calls root() gets this root or a later one.
    rootGeneration.fetch_add(1, std::memory_order_acq_rel);
}

std::filesystem::path Sandbox::root() {
    {
        // The result is copied while the lock is held; the block ends before the default root is
        // worked out, which needs no lock.
        std::lock_guard lock(rootMutex());
        if (!configuredRoot().empty()) {
            return configuredRoot();
        }
    }
    return defaultRoot();
}

std::uint64_t Sandbox::generation() { return rootGeneration.load(std::memory_order_acquire); }

std::filesystem::path Sandbox::documents() { return folderUnderRoot("Documents"); }
std::filesystem::path Sandbox::library() { return folderUnderRoot("Library"); }
std::filesystem::path Sandbox::caches() { return folderUnderRoot("Library/Caches"); }
std::filesystem::path Sandbox::applicationSupport() { return folderUnderRoot("Library/Application Support"); }
std::filesystem::path Sandbox::logs() { return folderUnderRoot("Library/Logs"); }
std::filesystem::path Sandbox::preferences() { return folderUnderRoot("Library/Preferences"); }
std::filesystem::path Sandbox::tmp() { return folderUnderRoot("tmp"); }

}  // namespace platform
