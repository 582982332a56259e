// The library's one entry to the keychain: RSA key pairs, the public and the
// private key as key items (the private key behind a biometric prompt), the
// export of the public key as base64 SubjectPublicKeyInfo, and small values
// as generic-password items. Every keychain failure comes back as an error
// of the domain "Biometrics" whose code is the keychain's status and whose
// description is an operation prefix, a space and the status text.
//
// Storing an item replaces the stored one of the same name in one step, so
// a store that fails leaves the earlier item in place.
//
// Thread-safety: the wrapper keeps no state; any thread. Every operation
// completes on the caller's thread before it returns, except the private-key
// reads, which complete on the global default-priority queue.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/auth/LAContext.h"
#include "platform/foundation/Bytes.h"
#include "platform/foundation/Error.h"
#include "platform/security/KeychainItem.h"
#include "platform/security/PrivateKey.h"
#include "platform/security/PublicKey.h"
#include "platform/security/SecurityStatus.h"

enum class TRVKeyType : std::int64_t {
    RSA = 0,
    EC = 1,
};

inline constexpr const char* kTRVPublicKeyLabelSuffix = "PublicKey.label.3243";
inline constexpr const char* kTRVPrivateKeyLabelSuffix = "PrivateKey.label.4332";
// Kept at 1024 bits: the wallet server's biometric enrolment works with
// keys of this size.
inline constexpr std::size_t kTRVRSAKeySizeInBits = 1024;

// Generation attributes of a key pair (not made permanent).
struct TRVKeyPairAttributes {
    platform::KeychainKeyType keyType = platform::KeychainKeyType::rsa;
    std::size_t keySizeInBits = kTRVRSAKeySizeInBits;
    platform::Bytes applicationTag;
    std::string publicKeyLabel;
    std::string privateKeyLabel;
    bool privateKeyPermanent = false;
    bool secureEnclave = false;
};

class TRVKeyChainWrapper {
public:
    using KeyPairCompletion = std::function<void(platform::PrivateKeyPtr privateKey, platform::PublicKeyPtr publicKey,
                                                 std::optional<platform::Error> error)>;
    using ItemCompletion =
        std::function<void(std::optional<platform::KeychainResult> result, std::optional<platform::Error> error)>;
    using DataCompletion =
        std::function<void(std::optional<platform::Bytes> data, std::optional<platform::Error> error)>;
    using PublicKeyCompletion =
        std::function<void(platform::PublicKeyPtr publicKey, std::optional<platform::Error> error)>;
    using PrivateKeyCompletion =
        std::function<void(platform::PrivateKeyPtr privateKey, std::optional<platform::Error> error)>;
    using TextCompletion = std::function<void(std::optional<std::string> text, std::optional<platform::Error> error)>;
    using ErrorCompletion = std::function<void(std::optional<platform::Error> error)>;

    // The process-wide wrapper, made on first use (thread-safe).
    static TRVKeyChainWrapper& sharedInstance();

    TRVKeyChainWrapper() = default;
    TRVKeyChainWrapper(const TRVKeyChainWrapper&) = delete;
    TRVKeyChainWrapper& operator=(const TRVKeyChainWrapper&) = delete;

    // --- Names

    // The label's UTF-8 bytes, and back.
    static platform::Bytes tagFromLabel(std::string_view label);
    static std::string labelFromTag(const platform::Bytes& tag);
    // "<label>-PublicKey.label.3243" and "<label>-PrivateKey.label.4332".
    static std::string publicKeyAttributeLabelFromString(std::string_view label);
    static std::string privateKeyAttributeLabelFromString(std::string_view label);

    // --- Attributes and queries (nothing for an unknown key type)

    static std::optional<TRVKeyPairAttributes> getRSADictionaryForLabel(std::string_view label);
    static std::optional<TRVKeyPairAttributes> getECDictionaryForLabel(std::string_view label);
    // The public key by tag and item label, returning its data.
    static platform::KeychainQuery getRSAPublicSearchQueryForLabel(std::string_view label);
    // The same returning a key reference.
    static platform::KeychainQuery getRSAPublicReferenceSearchQueryForLabel(std::string_view label);
    // The private key by tag and item label, returning a reference.
    static platform::KeychainQuery getRSAPrivateSearchQueryForLabel(std::string_view label);
    // The same with the prompt's reason and the context that shows it.
    static platform::KeychainQuery getRSAPrivateSearchQuery(std::string_view label, std::string message,
                                                            platform::LAContextPtr context);
    static platform::KeychainQuery getECSearchQuery(std::string_view label);
    static std::optional<platform::KeychainQuery> publicSearchQuery(std::string_view label, TRVKeyType keyType);

    // --- Key pairs and key items

    // Deletes the label's public key item (outcome ignored) and generates a
    // pair that is not stored. Completion (private key, public key) or
    // error "Can't Generate Key Pair=".
    void generateKeyPairForLabel(std::string_view label, TRVKeyType keyType, const KeyPairCompletion& completion);
    // Stores the key under the label, replacing an earlier one; completion
    // with what the keychain gave back for the item (a reference and, for
    // the public key, its data; never a private key's bytes) or error
    // "Can't Store key to keychain=".
    void storePublicKeyWithLabel(std::string_view label, const platform::PublicKeyPtr& publicKey,
                                 const ItemCompletion& completion);
    // The private key item: readable while unlocked, on this device only,
    // after a prompt of any enrolled biometry.
    void storePrivateKeyWithLabel(std::string_view label, const platform::PrivateKeyPtr& privateKey,
                                  const ItemCompletion& completion);
    // Stores both under a tag's label (private first) without deleting
    // anything first; completion (nothing, nothing) or the first failure.
    // Either key absent: nothing is stored and the completion gets nothing.
    void storeGeneratedKeysWithTag(const platform::Bytes& tag, const platform::PrivateKeyPtr& privateKey,
                                   const platform::PublicKeyPtr& publicKey, const ItemCompletion& completion);

    // The public key's data (RSA: PKCS#1 RSAPublicKey bytes) or error
    // "Can't get public key=".
    void publicKeyWithLabel(std::string_view label, TRVKeyType keyType, const DataCompletion& completion);
    void publicKeyReferenceWithLabel(std::string_view label, TRVKeyType keyType, const PublicKeyCompletion& completion);
    void publicKeyWithQuery(const platform::KeychainQuery& query, const DataCompletion& completion);

    void deletePublicKeyWithLabel(std::string_view label, TRVKeyType keyType, const ErrorCompletion& completion);
    void deletePrivateKeyWithLabel(std::string_view label, TRVKeyType keyType, const ErrorCompletion& completion);
    void deleteKeyWithQuery(const platform::KeychainQuery& query, const ErrorCompletion& completion);

    // On the global default-priority queue: the look-up (the biometric
    // prompt shows meanwhile), then the completion with the key, the cancel
    // error (-128, "User canceled the operation=") or the read error
    // ("Can't get private key=").
    void privateKeyWithLabel(std::string_view label, std::string message, platform::LAContextPtr context,
                             TRVKeyType keyType, PrivateKeyCompletion completion);
    void privateKeyWithLabel(std::string_view label, TRVKeyType keyType, PrivateKeyCompletion completion);
    void privateKeyWithQuery(platform::KeychainQuery query, PrivateKeyCompletion completion);

    // The stored public key's bytes in base64 with CR LF after every 64
    // characters; error -1 "Can't get public key=" and the label when none.
    void base64EncodedPublicKey(std::string_view label, TRVKeyType keyType, const TextCompletion& completion);
    // The stored public key as base64 SubjectPublicKeyInfo; the same error.
    void base64EncodedASN1FromattedPublicKey(std::string_view label, TRVKeyType keyType,
                                             const TextCompletion& completion);

    // --- Generic passwords

    // Replaces the service's item with `value`. No value: completion with
    // nothing at once, and nothing changes.
    void storeToKeyChain(std::string_view service, const std::optional<platform::Bytes>& value,
                         const ErrorCompletion& completion);
    // The service's value, or the read error ("Can't get private key=").
    void retrieveFromKeyChain(std::string_view service, const DataCompletion& completion);
    void deleteStoreKeyChain(std::string_view service, const ErrorCompletion& completion);

    // --- Errors

    // "success", "error item not found", "error item already exists",
    // "error item authentication failed", else the status in decimal.
    static std::string keychainErrorToString(platform::OSStatus status);
    static platform::Error errorObjectWithCode(std::int64_t code, std::string reason);
    // errorObjectWithCode(status, prefix + " " + keychainErrorToString(status)).
    static platform::Error keychainError(std::string_view prefix, platform::OSStatus status);

private:
    // The label's stored public key bytes through `format`, or error -1
    // "Can't get public key=" with the label.
    void exportPublicKey(std::string_view label, TRVKeyType keyType, std::string (*format)(const platform::Bytes&),
                         const TextCompletion& completion);
    // Adds `item`, or replaces the stored one of its identity in one step.
    static platform::OSStatus addOrReplace(const platform::KeychainItem& item, platform::KeychainResult* result);
};
