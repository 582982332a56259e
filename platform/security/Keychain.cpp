/*
 * Puts the rules common to all backends in front of the installed one: key items are checked
 * before they are stored, results are cut down to what may be handed out, and biometric items wait
 * for a prompt. Add, replace and look-up fetch the current backend, call it, and on success build
 * the result through resultFor(). The installed backend is the shared state, guarded by a mutex
 * that is held just while the pointer is copied or swapped. Key-pair generation touches neither
 * the backend nor the store.
 */
#include "platform/security/Keychain.h"

#include <future>
#include <mutex>

#include "platform/auth/LAContext.h"
#include "platform/security/FileKeychainBackend.h"

namespace platform {

namespace {

// The mutex guards the pointer, not the backend's work; a backend has to handle concurrent calls
// itself.
struct Installed {
    std::mutex mutex;
    std::shared_ptr<KeychainBackend> backend;
};

// Never destroyed: keychain work on background queues may outlive main().
Installed& installed() {
    // A function-local static is initialised once, even when several threads make the first call
    // together.
    static auto* shared = new Installed{{}, std::make_shared<FileKeychainBackend>()};
    return *shared;
}

// Tells whether a key item holds the key its class names. Passwords pass unchecked, and a key item
// without a key type passes with either kind of key.
bool keyFits(const KeychainItem& item) {
    if (item.itemClass == KeychainItemClass::genericPassword) {
        return true;
    }
    if (!item.keyClass) {
        return false;
    }
    // For a private key, the public half is checked, so one type comparison serves both classes.
    // The conditional yields a temporary pointer, which the reference keeps alive to the end of
    // the function.
    const PublicKeyPtr& publicKey = *item.keyClass == KeychainKeyClass::privateKey
                                        ? (item.privateKey ? item.privateKey->publicKey() : nullptr)
                                        : item.publicKey;
    if (!publicKey) {
        return false;
    }
    if (item.keyType) {
        const auto expected = *item.keyType == KeychainKeyType::rsa ? PublicKey::Type::rsa : PublicKey::Type::ec;
        return publicKey->type() == expected;
    }
    return true;
}

// What `item` gives back for a query asking data and/or a reference.
KeychainResult resultFor(const KeychainItem& item, bool returnData, bool returnRef) {
    KeychainResult result;
    if (item.itemClass == KeychainItemClass::genericPassword) {
        if (returnData) {
            result.data = item.data;
        }
        // A password has no reference form, so returnRef has no effect on it.
        return result;
    }
    if (item.keyClass == KeychainKeyClass::privateKey) {
        // The key stays inside: a reference only, never its bytes.
        if (returnRef) {
            result.privateKey = item.privateKey;
        }
        return result;
    }
    if (returnData && item.publicKey) {
        Bytes pkcs1 = item.publicKey->rsaPublicKeyDER();
        // An empty PKCS#1 encoding selects SubjectPublicKeyInfo, so returned public-key data comes
        // in one of two formats depending on the key.
        result.data = pkcs1.empty() ? item.publicKey->subjectPublicKeyInfoDER() : std::move(pkcs1);
    }
    if (returnRef) {
        result.publicKey = item.publicKey;
    }
    return result;
}

// Shows the biometric prompt for `query` and waits for its answer.
OSStatus authorize(const KeychainQuery& query) {
    // A context supplied with the query is used for the prompt; otherwise a new one is made for
    // this call.
    LAContextPtr context = query.authenticationContext ? query.authenticationContext : LAContext::create();
    std::promise<std::optional<Error>> answer;
    auto answered = answer.get_future();
    context->evaluatePolicy(
        LAPolicy::deviceOwnerAuthenticationWithBiometrics, query.operationPrompt.value_or(""),
        [&answer](bool success, std::optional<Error> error) {
            // An empty optional stands for approval, so a refusal that carries no error is given
            // authenticationFailed; otherwise it would read as success.
            answer.set_value(success
                                 ? std::nullopt
                                 : std::optional<Error>(error.value_or(laError(LAErrorCode::authenticationFailed))));
        });
    const std::optional<Error> failure = answered.get();
    if (!failure) {
        return errSecSuccess;
    }
    // Cancels by the user, the system or the app become one status; the remaining errors count as
    // failed authentication.
    switch (static_cast<LAErrorCode>(failure->code())) {
        case LAErrorCode::userCancel:
        case LAErrorCode::systemCancel:
        case LAErrorCode::appCancel:
            return errSecUserCanceled;
        default:
            return errSecAuthFailed;
    }
}

}  // namespace

std::shared_ptr<KeychainBackend> Keychain::backend() {
    auto& slot = installed();
    std::lock_guard lock(slot.mutex);
    // The pointer is copied under the lock and used after its release, so a slow backend call does
    // not hold up setBackend().
    return slot.backend;
}

void Keychain::setBackend(std::shared_ptr<KeychainBackend> backend) {
    if (!backend) {
        backend = std::make_shared<FileKeychainBackend>();
    }
    auto& slot = installed();
    std::lock_guard lock(slot.mutex);
    slot.backend = std::move(backend);
}

OSStatus Keychain::add(const KeychainItem& item, bool returnData, bool returnRef, KeychainResult* result) {
    // Checked before the backend is reached, so an unfit item is refused the same way under any
    // backend. `result` is written on success and otherwise left as it was.
    if (!keyFits(item)) {
        return errSecParam;
    }
    const OSStatus status = backend()->add(item);
    if (status == errSecSuccess && result != nullptr) {
        *result = resultFor(item, returnData, returnRef);
    }
    return status;
}

OSStatus Keychain::replace(const KeychainItem& item, bool returnData, bool returnRef, KeychainResult* result) {
    // The same check as in add(); a refused item leaves the stored one in place.
    if (!keyFits(item)) {
        return errSecParam;
    }
    const OSStatus status = backend()->replace(item);
    if (status == errSecSuccess && result != nullptr) {
        *result = resultFor(item, returnData, returnRef);
    }
    return status;
}

OSStatus Keychain::copyMatching(const KeychainQuery& query, KeychainResult* result) {
    std::vector<KeychainItem> items;
    const OSStatus status = backend()->find(query, items);
    if (status != errSecSuccess) {
        return status;
    }
    // Covers a backend that reports success with an empty list; front() on an empty vector is
    // undefined.
    if (items.empty()) {
        return errSecItemNotFound;
    }
    // Just the first match counts: if its prompt is refused, the look-up fails without trying
    // later matches. Which one is first depends on the backend's order.
    const KeychainItem& item = items.front();
    // The gate comes before `result` is written, so a refusal hands out nothing. The prompt shows
    // even when the caller passed no `result` and merely tests for the item.
    if (item.requiresBiometry()) {
        if (const OSStatus authorized = authorize(query); authorized != errSecSuccess) {
            return authorized;
        }
    }
    if (result != nullptr) {
        *result = resultFor(item, query.returnData, query.returnRef);
    }
    return errSecSuccess;
}

OSStatus Keychain::remove(const KeychainQuery& query) { return backend()->remove(query); }

OSStatus Keychain::generateKeyPair(KeychainKeyType type, std::size_t bits, bool secureEnclave,
                                   PrivateKeyPtr& privateKey, PublicKeyPtr& publicKey) {
    // Cleared before any check, so each failing return leaves both outputs null.
    privateKey = nullptr;
    publicKey = nullptr;
    if (secureEnclave) {
        return errSecUnimplemented;
    }
    PrivateKeyPtr generated;
    if (type == KeychainKeyType::rsa) {
        // Both bounds are inclusive. RSA with 2048 bits passes and with 256 gives errSecParam; for
        // EC it is the reverse.
        if (bits < 512 || bits > 16384) {
            return errSecParam;
        }
        generated = PrivateKey::generateRSA(bits);
    } else {
        if (bits != 256) {
            return errSecParam;
        }
        generated = PrivateKey::generateECP256();
    }
    if (!generated) {
        return errSecAllocate;
    }
    // The public key has to be taken first, because the move on the next line leaves `generated`
    // null.
    publicKey = generated->publicKey();
    privateKey = std::move(generated);
    return errSecSuccess;
}

}  // namespace platform
