// Where the keychain keeps its items. The keychain front (Keychain.h) checks
// the queries, enforces biometric access control and shapes results; a
// backend only stores, finds, replaces and removes items. The default one
// keeps each item in a file of the app sandbox (FileKeychainBackend.h); a
// host with a hardware-backed key store installs its own with
// Keychain::setBackend().
//
// Thread-safety: every implementation may be called from any thread at the
// same time without outside locking, and must keep each item whole: a
// reader sees an item as it was before or after a change, never half of it.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "platform/security/KeychainItem.h"
#include "platform/security/SecurityStatus.h"

namespace platform {

class KeychainBackend {
public:
    KeychainBackend() = default;
    virtual ~KeychainBackend() = default;
    KeychainBackend(const KeychainBackend&) = delete;
    KeychainBackend& operator=(const KeychainBackend&) = delete;

    // Stores `item`. errSecSuccess when stored; errSecDuplicateItem when an
    // item of the same identity (keychainItemIdentity) is stored already,
    // which stays as it was; another failure (errSecIO, errSecParam for an
    // item it cannot keep) when nothing was stored.
    // REQUIRES: a key item holds the key of its key class.
    virtual OSStatus add(const KeychainItem& item) = 0;

    // Puts `item` in place of the stored item of the same identity, in one
    // step: a failure leaves the old item. errSecItemNotFound when there is
    // none (nothing is stored then).
    virtual OSStatus replace(const KeychainItem& item) = 0;

    // Every stored item `query` matches, in no particular order, into
    // `items` (replacing its contents). errSecSuccess with at least one,
    // errSecItemNotFound with none. Items the backend cannot read (damaged
    // storage) count as absent.
    virtual OSStatus find(const KeychainQuery& query, std::vector<KeychainItem>& items) = 0;

    // Removes every stored item `query` matches. errSecSuccess when at least
    // one went, errSecItemNotFound when none matched, errSecIO when one
    // could not be removed.
    virtual OSStatus remove(const KeychainQuery& query) = 0;
};

// Forwards every call to another backend, so a test or host overrides one.
class ForwardingKeychainBackend : public KeychainBackend {
public:
    explicit ForwardingKeychainBackend(std::shared_ptr<KeychainBackend> target) : target_(std::move(target)) {}

    OSStatus add(const KeychainItem& item) override { return target_->add(item); }
    OSStatus replace(const KeychainItem& item) override { return target_->replace(item); }
    OSStatus find(const KeychainQuery& query, std::vector<KeychainItem>& items) override {
        return target_->find(query, items);
    }
    OSStatus remove(const KeychainQuery& query) override { return target_->remove(query); }

    const std::shared_ptr<KeychainBackend>& target() const { return target_; }

private:
    std::shared_ptr<KeychainBackend> target_;
};

}  // namespace platform
