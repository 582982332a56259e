// The keychain: generic-password and key items kept by the installed
// backend (KeychainBackend.h; by default files in the app sandbox), key-pair
// generation, and the biometric gate: an item stored under biometric access
// control is handed out only after the local-authentication service
// approves a prompt (platform/auth), whatever the backend.
//
// A private key's bytes never leave through the keychain: adds and look-ups
// hand back a key reference, never its data.
//
// Thread-safety: every function may be called from any thread. A look-up
// of a biometry-protected item blocks its caller while the prompt shows, so
// it must not run on the main queue of an interactive host nor on
// LAContext::replyQueue().
#pragma once

#include <cstddef>
#include <memory>

#include "platform/security/KeychainBackend.h"
#include "platform/security/KeychainItem.h"
#include "platform/security/SecurityStatus.h"

namespace platform {

class Keychain {
public:
    Keychain() = delete;

    // The installed backend; shared, so one replaced meanwhile stays alive
    // for its callers.
    static std::shared_ptr<KeychainBackend> backend();
    // Installs `backend` for the whole process; nullptr restores the default
    // file backend.
    static void setBackend(std::shared_ptr<KeychainBackend> backend);

    // Stores `item`. errSecParam when a key item has no key class or lacks
    // the key of its class (or its key type does not match the key); else
    // the backend's status (errSecDuplicateItem when the identity is taken).
    // On success `result`, when given, receives what was asked: the data of
    // a generic password or a public key, and a key reference.
    static OSStatus add(const KeychainItem& item, bool returnData, bool returnRef, KeychainResult* result);

    // Puts `item` in place of the stored one of its identity in one step
    // (errSecItemNotFound when there is none; a failure leaves the old one).
    // Checks and results as add().
    static OSStatus replace(const KeychainItem& item, bool returnData, bool returnRef, KeychainResult* result);

    // The first item `query` matches. errSecItemNotFound when none does. An
    // item under biometric access control first shows the biometric prompt
    // (the query's context and prompt text): a cancel gives
    // errSecUserCanceled, any other refusal errSecAuthFailed. On success
    // `result`, when given, holds what the query asked: data (a generic
    // password's value; an RSA public key's PKCS#1 bytes, another public
    // key's SubjectPublicKeyInfo; nothing for private keys) and/or a key
    // reference.
    static OSStatus copyMatching(const KeychainQuery& query, KeychainResult* result);

    // Removes what `query` matches (errSecItemNotFound when nothing does).
    static OSStatus remove(const KeychainQuery& query);

    // A key pair that is not stored: RSA of `bits` bits (512 to 16384) or EC
    // of 256 bits. errSecParam for another size; errSecUnimplemented when
    // asked for the secure enclave, which this platform does not have.
    static OSStatus generateKeyPair(KeychainKeyType type, std::size_t bits, bool secureEnclave,
                                    PrivateKeyPtr& privateKey, PublicKeyPtr& publicKey);
};

}  // namespace platform
