// Key-value user defaults: small settings and records that survive
// restarts, kept as one JSON object in a file.
//
// Every write goes to disk at once (atomically, so a crash leaves the old
// or the new file, never a torn one). A missing or damaged file reads as
// empty and is replaced by the next write. Binary data is stored as
// {"$data": "<base64>"}.
//
// Thread-safety: every member may be called from any thread; operations on
// one instance are serialised by its lock. Keep one instance per file: two
// instances writing the same file overwrite each other's changes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/Bytes.h"

namespace platform {

class UserDefaults {
public:
    // The defaults stored in "standard.json" in the sandbox's preferences
    // folder. The same object is answered on every call; when the sandbox
    // root has changed since the last call, it first switches to the new
    // root's file (dropping what it held for the old root, which is on disk
    // already). References held across a root change keep the old file
    // until standard() is called again.
    static UserDefaults& standard();

    // Defaults kept in `file`, loaded now.
    explicit UserDefaults(std::filesystem::path file);

    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    std::filesystem::path file() const;

    // The stored value as it is; nothing when absent.
    std::optional<nlohmann::json> object(std::string_view key) const;
    // The value when it is a string.
    std::optional<std::string> string(std::string_view key) const;
    // A boolean as it is, a number as "not zero"; false for anything else.
    bool boolean(std::string_view key) const;
    // An integral number; a floating number truncated towards zero; a
    // boolean as 0 or 1; 0 for anything else or out of range.
    std::int64_t integer(std::string_view key) const;
    // Data stored with setData().
    std::optional<Bytes> data(std::string_view key) const;
    // The data items of an array stored with setDataArray(); items that are
    // not data are skipped. Nothing when the value is absent or not an array.
    std::optional<std::vector<Bytes>> dataArray(std::string_view key) const;

    // Each stores the value under `key` and writes the file. A JSON null
    // removes the key. A failed write keeps the value in memory and makes
    // synchronize() retry.
    void setObject(std::string_view key, nlohmann::json value);
    void setString(std::string_view key, std::string_view value);
    void setBoolean(std::string_view key, bool value);
    void setInteger(std::string_view key, std::int64_t value);
    void setData(std::string_view key, std::span<const std::uint8_t> value);
    void setDataArray(std::string_view key, const std::vector<Bytes>& items);
    void removeObject(std::string_view key);

    // Writes the file again when an earlier write failed. True when what is
    // held in memory is on disk.
    bool synchronize();

private:
    void load();                                              // REQUIRES: mutex_ held
    void store();                                             // REQUIRES: mutex_ held
    const nlohmann::json* value(std::string_view key) const;  // REQUIRES: mutex_ held
    void followSandbox();

    mutable std::mutex mutex_;
    std::filesystem::path file_;
    nlohmann::json values_;
    bool dirty_ = false;
    std::uint64_t sandboxGeneration_ = 0;
};

}  // namespace platform
