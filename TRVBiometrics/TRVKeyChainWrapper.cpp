/*
 * Creates, stores, finds and deletes keys and generic-password values in the platform keychain,
 * and reports each outcome through a completion. A label is first turned into a tag, attribute
 * labels and a query; the keychain call follows, and a failing status becomes an Error with a
 * prefix naming the operation. Both halves of an RSA pair share one tag and differ in the suffix
 * of their attribute label, so storing and searching must build names with the same helpers.
 * Private-key lookups answer on the global queue, while the other operations complete before they
 * return.
 */
#include "TRVBiometrics/TRVKeyChainWrapper.h"

#include "TRVBiometrics/TRVBiometricsConstants.h"
#include "TRVBiometrics/TRVKeyFormatter.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/security/Keychain.h"

using platform::KeychainItem;
using platform::KeychainItemClass;
using platform::KeychainKeyClass;
using platform::KeychainKeyType;
using platform::KeychainQuery;
using platform::KeychainResult;
using platform::OSStatus;

namespace {

// Each prefix opens an error text, and keychainError() adds a space and the status text. A lookup
// that finds nothing reads "Can't get public key= error item not found".
constexpr const char* kGetPublicKeyPrefix = "Can't get public key=";
constexpr const char* kStoreKeyPrefix = "Can't Store key to keychain=";
constexpr const char* kUserCanceledPrefix = "User canceled the operation=";
constexpr const char* kGetPrivateKeyPrefix = "Can't get private key=";
constexpr const char* kGenerateKeyPairPrefix = "Can't Generate Key Pair=";
constexpr const char* kDeleteKeyPrefix = "Can't delete key=";
constexpr const char* kStoreValuePrefix = "Can't Store key value to keychain=";
constexpr const char* kRemoveValuePrefix = "Can't Remove Store key value from keychain=";
// The code of the export errors, which carry the label instead of a status.
constexpr std::int64_t kPublicKeyNotFoundCode = -1;
// Counts characters without the line break. It is a multiple of four, so no base64 group is split
// across two lines.
constexpr std::size_t kBase64LineLength = 64;

// The part common to all key searches. It sets neither key class nor label, so by itself it does
// not tell the public half of a pair from the private one; the RSA queries add what separates
// them.
KeychainQuery keyQuery(std::string_view label, KeychainKeyType keyType) {
    KeychainQuery query;
    query.itemClass = KeychainItemClass::key;
    query.applicationTag = TRVKeyChainWrapper::tagFromLabel(label);
    query.keyType = keyType;
    return query;
}

// Only the service name identifies a value, so there is one value to look for per service and no
// account to tell several apart.
KeychainQuery genericPasswordQuery(std::string_view service) {
    KeychainQuery query;
    query.itemClass = KeychainItemClass::genericPassword;
    query.service = std::string(service);
    return query;
}

// An empty result means the key type has no searchable private key; both callers turn it into
// errSecParam without asking the keychain.
std::optional<KeychainQuery> privateSearchQuery(std::string_view label, TRVKeyType keyType) {
    if (keyType != TRVKeyType::RSA) {
        return std::nullopt;  // EC private keys stay on the secure enclave
    }
    return TRVKeyChainWrapper::getRSAPrivateSearchQueryForLabel(label);
}

// The key type is fixed to RSA, so items built here match the RSA queries and not the EC one. The
// tag and label must come from the same helpers those queries use, or a stored key cannot be found
// again.
KeychainItem keyItem(const platform::Bytes& tag, std::string label, KeychainKeyClass keyClass) {
    KeychainItem item;
    item.itemClass = KeychainItemClass::key;
    item.keyClass = keyClass;
    item.applicationTag = tag;
    item.keyType = KeychainKeyType::rsa;
    item.label = std::move(label);
    return item;
}

// Sets no access control, unlike the private item, so the public half carries no biometry
// requirement of its own.
KeychainItem publicKeyItem(const platform::Bytes& tag, std::string label, const platform::PublicKeyPtr& key) {
    KeychainItem item = keyItem(tag, std::move(label), KeychainKeyClass::publicKey);
    item.publicKey = key;
    return item;
}

// The access control ties use of the key to biometry on an unlocked device, and keeps the item
// from moving to another device with a backup. Reading it back can therefore show a prompt.
KeychainItem privateKeyItem(const platform::Bytes& tag, std::string label, const platform::PrivateKeyPtr& key) {
    KeychainItem item = keyItem(tag, std::move(label), KeychainKeyClass::privateKey);
    item.privateKey = key;
    // Kept as the wallet's enrolment expects: a biometry enrolled after the
    // key was stored opens it too.
    item.accessControl = platform::KeychainAccessControl{platform::KeychainAccessibility::whenUnlockedThisDeviceOnly,
                                                         platform::KeychainAccessControlFlags::biometryAny};
    return item;
}

// Base64 with CR LF after every full line of 64 characters but the last.
std::string base64WithLineBreaks(const platform::Bytes& bytes) {
    const std::string plain = platform::base64Encode(bytes);
    std::string text;
    // Reserves two extra characters for each full line. 100 bytes give 136 characters, so 136 +
    // 136 / 64 * 2 = 140 are reserved, which is exactly the lines of 64, 64 and 8 with two breaks.
    text.reserve(plain.size() + plain.size() / kBase64LineLength * 2);
    for (std::size_t offset = 0; offset < plain.size(); offset += kBase64LineLength) {
        // The break goes in front of each line after the first, so the text never ends with one,
        // even when its length is a multiple of 64.
        if (offset != 0) {
            text += "\r\n";
        }
        // append() stops at the end of `plain`, so a short last line needs no special case.
        text.append(plain, offset, kBase64LineLength);
    }
    return text;
}

}  // namespace

// Made on first use and never deleted, so it remains usable while other static objects are being
// destroyed.
TRVKeyChainWrapper& TRVKeyChainWrapper::sharedInstance() {
    static auto* shared = new TRVKeyChainWrapper();
    return *shared;
}

// --- Names

platform::Bytes TRVKeyChainWrapper::tagFromLabel(std::string_view label) { return platform::toBytes(label); }

// Reverses tagFromLabel(). storeGeneratedKeysWithTag() needs it to rebuild the attribute labels
// when it is handed only a tag.
std::string TRVKeyChainWrapper::labelFromTag(const platform::Bytes& tag) { return platform::toString(tag); }

// The label "card" becomes "card-" followed by the public suffix. The RSA queries compare this
// whole text, so changing its form would hide keys that are already stored.
std::string TRVKeyChainWrapper::publicKeyAttributeLabelFromString(std::string_view label) {
    return std::string(label) + "-" + kTRVPublicKeyLabelSuffix;
}

std::string TRVKeyChainWrapper::privateKeyAttributeLabelFromString(std::string_view label) {
    return std::string(label) + "-" + kTRVPrivateKeyLabelSuffix;
}

// --- Attributes and queries

std::optional<TRVKeyPairAttributes> TRVKeyChainWrapper::getRSADictionaryForLabel(std::string_view label) {
    // Leaves the permanence and secure-enclave fields at their defaults, unlike the EC attributes
    // below.
    TRVKeyPairAttributes attributes;
    attributes.keyType = KeychainKeyType::rsa;
    attributes.keySizeInBits = kTRVRSAKeySizeInBits;
    attributes.applicationTag = tagFromLabel(label);
    attributes.publicKeyLabel = publicKeyAttributeLabelFromString(label);
    attributes.privateKeyLabel = privateKeyAttributeLabelFromString(label);
    return attributes;
}

std::optional<TRVKeyPairAttributes> TRVKeyChainWrapper::getECDictionaryForLabel(std::string_view label) {
    TRVKeyPairAttributes attributes;
    attributes.keyType = KeychainKeyType::ec;
    // The secure enclave holds only 256-bit P-256 keys, so this size and the enclave flag below
    // belong together.
    attributes.keySizeInBits = 256;
    attributes.applicationTag = tagFromLabel(label);
    attributes.publicKeyLabel = publicKeyAttributeLabelFromString(label);
    attributes.privateKeyLabel = privateKeyAttributeLabelFromString(label);
    attributes.privateKeyPermanent = true;
    attributes.secureEnclave = true;
    return attributes;
}

// Asks for the key's bytes. The key class and the suffixed label together pin the public half,
// since the tag alone is shared with the private one.
KeychainQuery TRVKeyChainWrapper::getRSAPublicSearchQueryForLabel(std::string_view label) {
    KeychainQuery query = keyQuery(label, KeychainKeyType::rsa);
    query.keyClass = KeychainKeyClass::publicKey;
    query.label = publicKeyAttributeLabelFromString(label);
    query.returnData = true;
    return query;
}

KeychainQuery TRVKeyChainWrapper::getRSAPublicReferenceSearchQueryForLabel(std::string_view label) {
    // Starts from the data query so that both always select the same item; only the form of the
    // answer changes, from bytes to a key reference.
    KeychainQuery query = getRSAPublicSearchQueryForLabel(label);
    query.returnData = false;
    query.returnRef = true;
    return query;
}

// No key class is set: the private suffix in the label is what picks this half. It asks for a
// reference, so the caller gets a key object and not its bytes.
KeychainQuery TRVKeyChainWrapper::getRSAPrivateSearchQueryForLabel(std::string_view label) {
    KeychainQuery query = keyQuery(label, KeychainKeyType::rsa);
    query.label = privateKeyAttributeLabelFromString(label);
    query.returnRef = true;
    return query;
}

// Adds what the keychain needs to ask the user: the text to show and the context to authenticate
// with. A context that has already been authenticated can spare the user a second prompt.
KeychainQuery TRVKeyChainWrapper::getRSAPrivateSearchQuery(std::string_view label, std::string message,
                                                           platform::LAContextPtr context) {
    KeychainQuery query = getRSAPrivateSearchQueryForLabel(label);
    query.operationPrompt = std::move(message);
    query.authenticationContext = std::move(context);
    return query;
}

// Searches by tag and type alone, without the label or key class the RSA queries use. It asks for
// a reference, so a caller that wants bytes has to set returnData itself.
KeychainQuery TRVKeyChainWrapper::getECSearchQuery(std::string_view label) {
    KeychainQuery query = keyQuery(label, KeychainKeyType::ec);
    query.returnRef = true;
    return query;
}

// The switch has no default, so a compiler can warn when a key type is added without a query. A
// value outside the enum falls through to the empty result.
std::optional<KeychainQuery> TRVKeyChainWrapper::publicSearchQuery(std::string_view label, TRVKeyType keyType) {
    switch (keyType) {
        case TRVKeyType::RSA:
            return getRSAPublicSearchQueryForLabel(label);
        case TRVKeyType::EC:
            return getECSearchQuery(label);
    }
    return std::nullopt;
}

// --- Key pairs and key items

void TRVKeyChainWrapper::generateKeyPairForLabel(std::string_view label, TRVKeyType keyType,
                                                 const KeyPairCompletion& completion) {
    // Clears the earlier key under this label before a new one is made. The status is ignored
    // because on first use there is nothing to remove. For RSA the query selects the public half
    // only.
    if (auto query = publicSearchQuery(label, keyType)) {
        platform::Keychain::remove(*query);
    }
    std::optional<TRVKeyPairAttributes> attributes;
    if (keyType == TRVKeyType::RSA) {
        attributes = getRSADictionaryForLabel(label);
    } else if (keyType == TRVKeyType::EC) {
        attributes = getECDictionaryForLabel(label);
    }
    platform::PrivateKeyPtr privateKey;
    platform::PublicKeyPtr publicKey;
    // A key type without attributes skips generation and takes the same error path with
    // errSecParam, so the completion still runs exactly once.
    const OSStatus status = attributes
                                ? platform::Keychain::generateKeyPair(attributes->keyType, attributes->keySizeInBits,
                                                                      attributes->secureEnclave, privateKey, publicKey)
                                : platform::errSecParam;
    if (status != platform::errSecSuccess) {
        completion(nullptr, nullptr, keychainError(kGenerateKeyPairPrefix, status));
        return;
    }
    completion(std::move(privateKey), std::move(publicKey), std::nullopt);
}

// Adds first and replaces only when the keychain reports a duplicate, so callers need not know
// whether the item exists. Any other status comes back unchanged. Both calls write to the same
// `result`, which may be null when the caller wants nothing back.
OSStatus TRVKeyChainWrapper::addOrReplace(const KeychainItem& item, KeychainResult* result) {
    OSStatus status = platform::Keychain::add(item, true, true, result);
    if (status == platform::errSecDuplicateItem) {
        status = platform::Keychain::replace(item, true, true, result);
    }
    return status;
}

void TRVKeyChainWrapper::storePublicKeyWithLabel(std::string_view label, const platform::PublicKeyPtr& publicKey,
                                                 const ItemCompletion& completion) {
    // Filled by whichever of add or replace succeeds, and passed on only after a success status.
    KeychainResult result;
    const OSStatus status =
        addOrReplace(publicKeyItem(tagFromLabel(label), publicKeyAttributeLabelFromString(label), publicKey), &result);
    if (status != platform::errSecSuccess) {
        completion(std::nullopt, keychainError(kStoreKeyPrefix, status));
        return;
    }
    completion(std::move(result), std::nullopt);
}

void TRVKeyChainWrapper::storePrivateKeyWithLabel(std::string_view label, const platform::PrivateKeyPtr& privateKey,
                                                  const ItemCompletion& completion) {
    KeychainResult result;
    // Storing again under the same label replaces the earlier key and does not fail as a
    // duplicate.
    const OSStatus status = addOrReplace(
        privateKeyItem(tagFromLabel(label), privateKeyAttributeLabelFromString(label), privateKey), &result);
    if (status != platform::errSecSuccess) {
        completion(std::nullopt, keychainError(kStoreKeyPrefix, status));
        return;
    }
    completion(std::move(result), std::nullopt);
}

void TRVKeyChainWrapper::storeGeneratedKeysWithTag(const platform::Bytes& tag,
                                                   const platform::PrivateKeyPtr& privateKey,
                                                   const platform::PublicKeyPtr& publicKey,
                                                   const ItemCompletion& completion) {
    // With either half missing nothing is stored, and the completion gets neither an item nor an
    // error.
    if (!privateKey || !publicKey) {
        completion(std::nullopt, std::nullopt);
        return;
    }
    const std::string label = labelFromTag(tag);
    // Adds without replacing, so a key already stored under this tag ends in the duplicate error.
    // The public half is tried only once the private one is in, and the first failing status is
    // the one reported.
    OSStatus status = platform::Keychain::add(
        privateKeyItem(tag, privateKeyAttributeLabelFromString(label), privateKey), false, false, nullptr);
    if (status == platform::errSecSuccess) {
        status = platform::Keychain::add(publicKeyItem(tag, publicKeyAttributeLabelFromString(label), publicKey), false,
                                         false, nullptr);
    }
    if (status != platform::errSecSuccess) {
        completion(std::nullopt, keychainError(kStoreKeyPrefix, status));
        return;
    }
    completion(std::nullopt, std::nullopt);
}

void TRVKeyChainWrapper::publicKeyWithLabel(std::string_view label, TRVKeyType keyType,
                                            const DataCompletion& completion) {
    auto query = publicSearchQuery(label, keyType);
    if (!query) {
        completion(std::nullopt, keychainError(kGetPublicKeyPrefix, platform::errSecParam));
        return;
    }
    // Needed for EC, whose query asks only for a reference; the RSA query already has it set.
    query->returnData = true;
    publicKeyWithQuery(*query, completion);
}

void TRVKeyChainWrapper::publicKeyReferenceWithLabel(std::string_view label, TRVKeyType keyType,
                                                     const PublicKeyCompletion& completion) {
    std::optional<KeychainQuery> query;
    if (keyType == TRVKeyType::RSA) {
        query = getRSAPublicReferenceSearchQueryForLabel(label);
    } else if (keyType == TRVKeyType::EC) {
        query = getECSearchQuery(label);
    }
    KeychainResult result;
    const OSStatus status = query ? platform::Keychain::copyMatching(*query, &result) : platform::errSecParam;
    // A success status without a key counts as a failure, so the completion never gets a null key
    // without an error.
    if (status != platform::errSecSuccess || !result.publicKey) {
        // Keeps the keychain's own status when there is one; errSecItemNotFound stands in only
        // when the call succeeded but brought no key.
        const OSStatus reported = status != platform::errSecSuccess ? status : platform::errSecItemNotFound;
        completion(nullptr, keychainError(kGetPublicKeyPrefix, reported));
        return;
    }
    completion(result.publicKey, std::nullopt);
}

void TRVKeyChainWrapper::publicKeyWithQuery(const KeychainQuery& query, const DataCompletion& completion) {
    KeychainResult result;
    const OSStatus status = platform::Keychain::copyMatching(query, &result);
    // Both the status and the bytes are checked, so a completion without an error always carries
    // data.
    if (status != platform::errSecSuccess || !result.data) {
        const OSStatus reported = status != platform::errSecSuccess ? status : platform::errSecItemNotFound;
        completion(std::nullopt, keychainError(kGetPublicKeyPrefix, reported));
        return;
    }
    completion(std::move(result.data), std::nullopt);
}

void TRVKeyChainWrapper::deletePublicKeyWithLabel(std::string_view label, TRVKeyType keyType,
                                                  const ErrorCompletion& completion) {
    auto query = publicSearchQuery(label, keyType);
    if (!query) {
        completion(keychainError(kDeleteKeyPrefix, platform::errSecParam));
        return;
    }
    deleteKeyWithQuery(*query, completion);
}

// For EC keys this always ends in errSecParam, because privateSearchQuery() has no query for them.
void TRVKeyChainWrapper::deletePrivateKeyWithLabel(std::string_view label, TRVKeyType keyType,
                                                   const ErrorCompletion& completion) {
    auto query = privateSearchQuery(label, keyType);
    if (!query) {
        completion(keychainError(kDeleteKeyPrefix, platform::errSecParam));
        return;
    }
    deleteKeyWithQuery(*query, completion);
}

void TRVKeyChainWrapper::deleteKeyWithQuery(const KeychainQuery& query, const ErrorCompletion& completion) {
    // Removing a key that does not exist is reported as an error too; a caller that only wants it
    // gone has to accept errSecItemNotFound.
    const OSStatus status = platform::Keychain::remove(query);
    if (status != platform::errSecSuccess) {
        completion(keychainError(kDeleteKeyPrefix, status));
        return;
    }
    completion(std::nullopt);
}

void TRVKeyChainWrapper::privateKeyWithLabel(std::string_view label, std::string message,
                                             platform::LAContextPtr context, TRVKeyType keyType,
                                             PrivateKeyCompletion completion) {
    auto query = privateSearchQuery(label, keyType);
    if (query) {
        query->operationPrompt = std::move(message);
        query->authenticationContext = std::move(context);
    }
    if (!query) {
        // The error is sent through the global queue as well, so the completion never runs inside
        // this call, whatever the key type.
        platform::DispatchQueue::global()->async([completion = std::move(completion)] {
            completion(nullptr, keychainError(kGetPrivateKeyPrefix, platform::errSecParam));
        });
        return;
    }
    // The query owns its strings by now, so the caller's label need not outlive this call although
    // the lookup runs later.
    privateKeyWithQuery(std::move(*query), std::move(completion));
}

void TRVKeyChainWrapper::privateKeyWithLabel(std::string_view label, TRVKeyType keyType,
                                             PrivateKeyCompletion completion) {
    privateKeyWithLabel(label, {}, nullptr, keyType, std::move(completion));
}

void TRVKeyChainWrapper::privateKeyWithQuery(KeychainQuery query, PrivateKeyCompletion completion) {
    // The lookup can block while the user answers a prompt, so it must not hold up the calling
    // thread. The closure owns the query and completion, and the completion runs on this queue;
    // callers that touch the interface have to switch to the main one.
    platform::DispatchQueue::global()->async([query = std::move(query), completion = std::move(completion)] {
        KeychainResult result;
        OSStatus status = platform::Keychain::copyMatching(query, &result);
        // Rewrites an empty success before the branches below, so the last one always has a key to
        // hand over.
        if (status == platform::errSecSuccess && !result.privateKey) {
            status = platform::errSecItemNotFound;
        }
        // A cancel gets its own prefix but goes through the same error path, with the keychain's
        // status as its code.
        if (status == platform::errSecUserCanceled) {
            completion(nullptr, keychainError(kUserCanceledPrefix, status));
        } else if (status != platform::errSecSuccess) {
            completion(nullptr, keychainError(kGetPrivateKeyPrefix, status));
        } else {
            completion(std::move(result.privateKey), std::nullopt);
        }
    });
}

void TRVKeyChainWrapper::base64EncodedPublicKey(std::string_view label, TRVKeyType keyType,
                                                const TextCompletion& completion) {
    // Differs from the ASN.1 export below only in the formatter; the lookup and the error are
    // shared.
    exportPublicKey(label, keyType, base64WithLineBreaks, completion);
}

void TRVKeyChainWrapper::base64EncodedASN1FromattedPublicKey(std::string_view label, TRVKeyType keyType,
                                                             const TextCompletion& completion) {
    exportPublicKey(label, keyType, TRVKeyFormatter::rsaPublicKeyToASN1, completion);
}

void TRVKeyChainWrapper::exportPublicKey(std::string_view label, TRVKeyType keyType,
                                         std::string (*format)(const platform::Bytes&),
                                         const TextCompletion& completion) {
    // Capturing by reference works only because publicKeyWithLabel() runs its completion before it
    // returns. If that lookup became asynchronous, `label`, `format` and `completion` would have
    // to be captured by value.
    publicKeyWithLabel(label, keyType, [&](std::optional<platform::Bytes> data, std::optional<platform::Error>) {
        if (!data) {
            // Replaces the lookup's own error: the code is -1 whatever the keychain status was,
            // and for the label "card" the text is "Can't get public key= card".
            completion(std::nullopt, errorObjectWithCode(kPublicKeyNotFoundCode,
                                                         std::string(kGetPublicKeyPrefix) + " " + std::string(label)));
            return;
        }
        completion(format(*data), std::nullopt);
    });
}

// --- Generic passwords

void TRVKeyChainWrapper::storeToKeyChain(std::string_view service, const std::optional<platform::Bytes>& value,
                                         const ErrorCompletion& completion) {
    // An absent value is not a deletion: nothing is written, an earlier value stays, and no error
    // is reported. Present but empty bytes do go on to the keychain.
    if (!value) {
        completion(std::nullopt);
        return;
    }
    KeychainItem item;
    item.itemClass = KeychainItemClass::genericPassword;
    item.service = std::string(service);
    item.data = *value;
    // Overwrites the value already stored for this service. No result is needed, hence the null.
    const OSStatus status = addOrReplace(item, nullptr);
    if (status != platform::errSecSuccess) {
        completion(keychainError(kStoreValuePrefix, status));
        return;
    }
    completion(std::nullopt);
}

void TRVKeyChainWrapper::retrieveFromKeyChain(std::string_view service, const DataCompletion& completion) {
    KeychainQuery query = genericPasswordQuery(service);
    query.returnData = true;
    KeychainResult result;
    const OSStatus status = platform::Keychain::copyMatching(query, &result);
    if (status != platform::errSecSuccess) {
        completion(std::nullopt, keychainError(kGetPrivateKeyPrefix, status));
        return;
    }
    completion(std::move(result.data), std::nullopt);
}

void TRVKeyChainWrapper::deleteStoreKeyChain(std::string_view service, const ErrorCompletion& completion) {
    // Uses the same service-only query as the lookup, so it targets what retrieveFromKeyChain()
    // would read. A missing value is reported as an error.
    const OSStatus status = platform::Keychain::remove(genericPasswordQuery(service));
    if (status != platform::errSecSuccess) {
        completion(keychainError(kRemoveValuePrefix, status));
        return;
    }
    completion(std::nullopt);
}

// --- Errors

std::string TRVKeyChainWrapper::keychainErrorToString(OSStatus status) {
    switch (status) {
        case platform::errSecSuccess:
            return "success";
        case platform::errSecItemNotFound:
            return "error item not found";
        case platform::errSecDuplicateItem:
            return "error item already exists";
        case platform::errSecAuthFailed:
            return "error item authentication failed";
        default:
            // A status without a text of its own appears as its decimal number, so -50 reads
            // "-50".
            return std::to_string(status);
    }
}

// All errors made here share one domain. Their code is either a keychain status or, for the
// exports, -1.
platform::Error TRVKeyChainWrapper::errorObjectWithCode(std::int64_t code, std::string reason) {
    return platform::Error::withDescription(kTRVBiometricsErrorDomain, code, std::move(reason));
}

platform::Error TRVKeyChainWrapper::keychainError(std::string_view prefix, OSStatus status) {
    // The status is kept as the code beside the readable text, so callers can compare the number
    // and need not parse the description.
    return errorObjectWithCode(status, std::string(prefix) + " " + keychainErrorToString(status));
}
