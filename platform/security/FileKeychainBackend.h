// The default keychain backend: each item is one JSON file in a folder of
// the app sandbox (Library/Keychains unless another folder is given), the
// folder owner-only (0700), every file owner-only (0600) and written
// atomically (a temporary file renamed over the old one), so a reader or a
// crash sees an item whole or not at all, and other processes of the same
// user see the same items.
//
// The files are not encrypted and nothing is hardware-backed: a private key
// is as safe as the user's files. A host that has a key store installs it
// with Keychain::setBackend() instead.
//
// A file that cannot be read as an item (damaged, cut short, not ours)
// counts as absent; storing an item of its identity writes over it.
//
// Thread-safety: any thread; adds and replaces within one process are
// serialised, so two adds of one identity give one success and one
// errSecDuplicateItem.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/security/KeychainBackend.h"

namespace platform {

class FileKeychainBackend : public KeychainBackend {
public:
    // Items under Library/Keychains of the current sandbox root, followed
    // when the root changes.
    FileKeychainBackend() = default;
    // Items under `folder`.
    explicit FileKeychainBackend(std::filesystem::path folder) : folder_(std::move(folder)) {}

    OSStatus add(const KeychainItem& item) override;
    OSStatus replace(const KeychainItem& item) override;
    OSStatus find(const KeychainQuery& query, std::vector<KeychainItem>& items) override;
    OSStatus remove(const KeychainQuery& query) override;

    // The folder items go to now (created owner-only when missing).
    std::filesystem::path folder() const;
    // The file of an item of that identity.
    std::filesystem::path pathForItem(const KeychainItem& item) const;

private:
    // Writes `item` to its file. errSecParam when it cannot be encoded,
    // errSecIO when the write failed (an old file stays).
    OSStatus write(const KeychainItem& item) const;

    // The files of the items `query` matches, with the items.
    std::vector<std::pair<std::filesystem::path, KeychainItem>> matching(const KeychainQuery& query) const;

    std::optional<std::filesystem::path> folder_;
    std::mutex writeMutex_;
};

}  // namespace platform
