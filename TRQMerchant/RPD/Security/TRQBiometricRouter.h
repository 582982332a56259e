// The SDK's biometric handler. Enrolment makes an RSA-1024 key pair (the
// wallet server encrypts the long-lived token to its public key), stores the
// public key under "PublicKeyLabel" and hands it out as base64
// SubjectPublicKeyInfo, and keeps the private key until the token has been
// saved; storePrivateKey() then stores it under biometric access control.
// A later checkout reads the private key back behind the biometric prompt
// and decrypts the token.
//
// Threads: key generation and the stores block their caller and complete on
// its thread; the token's decryption and the token item's deletion complete
// on the global default-priority queue. A router serves one screen at a
// time; its fields are guarded all the same, since completions read them
// from other queues.
#pragma once

#include <optional>
#include <string>

#include "TRQMerchant/RPD/Security/TRQBiometric.h"
#include "platform/foundation/Guarded.h"

inline constexpr const char* kAuthenticationKeyPairLabel = "touchIdAuthenticationKeys";
inline constexpr const char* kTRQPublicKeyLabel = "PublicKeyLabel";
inline constexpr const char* kBiometricsEncryptedLongLivedTokenKey = "encryptedLongLivedTokenKey";
inline constexpr const char* kTRQBiometricPromptMessageKey = "trq_rpd_checkout_use_biometric_message";
inline constexpr const char* kTRQFingerprintPromptMessageKey = "trq_rpd_checkout_use_fingerprint_message";

class TRQBiometricRouter : public TRQBiometric {
public:
    // The router's own prompt (reason "trq_rpd_checkout_use_fingerprint_message",
    // no fallback button, the cancel title); passes on Authenticated, Cancel,
    // or Failed for every other outcome, on the prompt's reply queue.
    void performBiometricAuthentication(PromptCompletion completion) override;
    // Deletes the pair's old public item, makes a new pair, stores its public
    // key under "PublicKeyLabel" and reads it back for export. Completion
    // (private key, base64 SubjectPublicKeyInfo, nothing) and the router
    // keeps the private key; or (nothing, nothing, the keychain error).
    void generateKeyPairWithCompletion(const KeyPairCompletion& completion) override;
    // The export of the public key stored under "touchIdAuthenticationKeys";
    // `label` is not used.
    void base64EncodedASN1FromattedPublicKey(const std::string& label, const TextCompletion& completion) override;
    // Replaces the token item ("encryptedLongLivedTokenKey"; `key` is not
    // used) with `value`; on the caller's thread.
    void storeToKeyChain(const std::string& key, const std::optional<platform::Bytes>& value,
                         const ErrorCompletion& completion) override;
    // Deletes the token item; completion on the global queue (-25300 when
    // there was none).
    void deleteStoreKeyChain(const std::string& key, ErrorCompletion completion) override;
    void evaluateBiometricAvailableWithCompletion(AvailabilityCompletion completion) override;
    // A biometry type other than none from one check that had no error.
    bool isBiometricsAvailable() override;
    TRQBiometryType biometricsType() override;
    // Reads the private key behind the biometric prompt and decrypts the
    // base64 token with it; completion (token, nothing) or (nothing, error)
    // on the global queue. An absent token completes at once with (nothing,
    // nothing).
    void decryptLongLivedToken(const std::optional<std::string>& encryptedToken, TextCompletion completion) override;
    // Stores the kept private key under biometric access control and gives
    // it up. When the store fails, the failure is logged and the token item
    // is deleted: a token without its key could never be decrypted, so the
    // next checkout enrols again.
    void storePrivateKey() override;
    std::optional<std::string> cancelTitle() const override;
    void setCancelTitle(std::optional<std::string> title) override;

private:
    platform::Guarded<platform::PrivateKeyPtr> privateKeyRef_;
    platform::Guarded<std::optional<std::string>> cancelTitle_;
};
