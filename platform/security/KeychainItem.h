// What the keychain keeps: generic-password items (a value under a service
// name) and key items (a public or private key under an application tag and
// a label), with their accessibility and access control, and the queries
// that find them. Plain values, safe to copy and to share between threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/auth/LAContext.h"
#include "platform/foundation/Bytes.h"
#include "platform/security/PrivateKey.h"
#include "platform/security/PublicKey.h"

namespace platform {

enum class KeychainItemClass : std::int64_t {
    genericPassword = 0,
    key = 1,
};

enum class KeychainKeyClass : std::int64_t {
    publicKey = 0,
    privateKey = 1,
};

enum class KeychainKeyType : std::int64_t {
    rsa = 0,
    ec = 1,
};

// When an item may be read. This platform has no device lock, so every
// value reads as "unlocked"; the attribute is kept for a backend that has one.
enum class KeychainAccessibility : std::int64_t {
    whenUnlocked = 0,  // the platform's default
    whenUnlockedThisDeviceOnly = 1,
    afterFirstUnlock = 2,
    afterFirstUnlockThisDeviceOnly = 3,
};

// Access-control flags, with the platform's values.
enum class KeychainAccessControlFlags : std::uint64_t {
    none = 0,
    // Released only after a biometric prompt approves; a biometry enrolled
    // after the item was stored opens it too.
    biometryAny = 1u << 1,
};

struct KeychainAccessControl {
    KeychainAccessibility accessibility = KeychainAccessibility::whenUnlocked;
    KeychainAccessControlFlags flags = KeychainAccessControlFlags::none;

    bool requiresBiometry() const { return flags == KeychainAccessControlFlags::biometryAny; }
    bool operator==(const KeychainAccessControl&) const = default;
};

// One item. A generic password keeps `data`; a key item keeps the key of
// its key class in `publicKey` or `privateKey`.
struct KeychainItem {
    KeychainItemClass itemClass = KeychainItemClass::genericPassword;
    // Generic passwords.
    std::optional<std::string> service;
    std::optional<std::string> account;
    Bytes data;
    // Keys.
    std::optional<Bytes> applicationTag;
    std::optional<std::string> label;
    std::optional<KeychainKeyClass> keyClass;
    std::optional<KeychainKeyType> keyType;
    PublicKeyPtr publicKey;
    PrivateKeyPtr privateKey;
    // Both.
    KeychainAccessibility accessibility = KeychainAccessibility::whenUnlocked;
    std::optional<KeychainAccessControl> accessControl;

    bool requiresBiometry() const { return accessControl && accessControl->requiresBiometry(); }
};

// What to look for: every attribute the query names must be equal; the
// others do not matter. At most one item is returned (the platform's default
// match limit).
struct KeychainQuery {
    KeychainItemClass itemClass = KeychainItemClass::genericPassword;
    std::optional<std::string> service;
    std::optional<std::string> account;
    std::optional<Bytes> applicationTag;
    std::optional<std::string> label;
    std::optional<KeychainKeyClass> keyClass;
    std::optional<KeychainKeyType> keyType;

    // What a look-up hands back: the item's data (a generic password's value,
    // a public key's bytes; never a private key's) and/or a key reference.
    bool returnData = false;
    bool returnRef = false;
    // The prompt's reason and the context that shows it, for items under
    // biometric access control; without a context a new one is made.
    std::optional<std::string> operationPrompt;
    LAContextPtr authenticationContext;

    bool matches(const KeychainItem& item) const;
};

// The item's identity: two items with the same identity cannot both be
// stored. Generic passwords: class, service and account; keys: class, key
// class, key type, application tag and label. A stable text, usable as a
// file name's source.
std::string keychainItemIdentity(const KeychainItem& item);

// What an add or a look-up hands back, as its query asked.
struct KeychainResult {
    std::optional<Bytes> data;
    PublicKeyPtr publicKey;
    PrivateKeyPtr privateKey;
};

}  // namespace platform
