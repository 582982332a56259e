// Whole-file reads and crash-safe whole-file writes for the platform's
// stores (user defaults, keychain items, cached downloads).
//
// Thread-safety: every function may be called from any thread. Concurrent
// writers of the same path each leave a complete file; the last rename wins.
// None of them throws.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "platform/foundation/Bytes.h"

namespace platform {

// Replaces the file at `path` with `contents` so that a reader (or a crash)
// sees either the old file or the whole new one, never a partial one: the
// bytes go to a temporary file in the same folder, are flushed to disk and
// the temporary is renamed over `path`. Missing parent folders are created.
// The file is created readable and writable by the owner only (0600).
// On success returns true. On failure (unwritable folder, `path` names a
// folder, disk full) returns false, leaves any old file untouched and
// removes the temporary.
bool writeFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> contents);
bool writeFileAtomically(const std::filesystem::path& path, std::string_view contents);

// The whole contents of the regular file at `path`; nothing when it is
// missing, unreadable or not a regular file.
std::optional<Bytes> readFile(const std::filesystem::path& path);

// Removes the file at `path`. Returns true when no file is there afterwards
// (also when there was none); false when it could not be removed or `path`
// names a folder.
bool removeFile(const std::filesystem::path& path);

// Marks the file or folder at `path` as excluded from (or, with false,
// included again in) device backups. Linux has no common backup flag, so
// the mark is the user extended attribute kExcludeFromBackupAttribute,
// which backup tools may honour. Returns false when `path` does not exist
// or the attribute could not be changed; on file systems without user
// extended attributes it does nothing and returns true.
inline constexpr const char* kExcludeFromBackupAttribute = "user.com.fendrel.exclude-from-backup";
bool setExcludedFromBackup(const std::filesystem::path& path, bool excluded);

// True when `path` carries the exclude-from-backup mark.
bool isExcludedFromBackup(const std::filesystem::path& path);

}  // namespace platform
