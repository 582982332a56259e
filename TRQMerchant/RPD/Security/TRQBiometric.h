// The interface of the SDK's biometric handler: the device key pair that
// backs biometric checkout, the long-lived token's keychain item and its
// decryption behind the biometric prompt, and the biometry queries.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "TRVBiometrics/TRVBiometricsManager.h"
#include "platform/foundation/Bytes.h"
#include "platform/foundation/Error.h"
#include "platform/security/PrivateKey.h"

// Declares biometric operations as pure virtual calls, so callers depend on no concrete key store
// or prompt. Most operations report through a completion whose optional arguments must be tested
// before they are read; the interface itself fixes neither the thread nor the moment at which a
// completion runs.
class TRQBiometric {
public:
    using PromptCompletion = std::function<void(TRVBiometricPromptResult result)>;
    using KeyPairCompletion =
        std::function<void(platform::PrivateKeyPtr privateKey, std::optional<std::string> publicKey,
                           std::optional<platform::Error> error)>;
    using TextCompletion = std::function<void(std::optional<std::string> text, std::optional<platform::Error> error)>;
    using ErrorCompletion = std::function<void(std::optional<platform::Error> error)>;
    using AvailabilityCompletion = std::function<void(bool available)>;

    virtual ~TRQBiometric() = default;

    virtual void performBiometricAuthentication(PromptCompletion completion) = 0;
    // The completion is borrowed by reference, so an implementation that answers after returning
    // must keep its own copy.
    virtual void generateKeyPairWithCompletion(const KeyPairCompletion& completion) = 0;
    virtual void base64EncodedASN1FromattedPublicKey(const std::string& label, const TextCompletion& completion) = 0;
    // The value may be absent, so every implementation has to handle nullopt as well as empty
    // bytes.
    virtual void storeToKeyChain(const std::string& key, const std::optional<platform::Bytes>& value,
                                 const ErrorCompletion& completion) = 0;
    virtual void deleteStoreKeyChain(const std::string& key, ErrorCompletion completion) = 0;
    virtual void evaluateBiometricAvailableWithCompletion(AvailabilityCompletion completion) = 0;
    // Answers in the return value, unlike the completion-based query above.
    virtual bool isBiometricsAvailable() = 0;
    virtual TRQBiometryType biometricsType() = 0;
    virtual void decryptLongLivedToken(const std::optional<std::string>& encryptedToken, TextCompletion completion) = 0;
    // Has neither result nor completion, so a caller cannot learn from this call whether storing
    // succeeded.
    virtual void storePrivateKey() = 0;
    virtual std::optional<std::string> cancelTitle() const = 0;
    virtual void setCancelTitle(std::optional<std::string> title) = 0;
};
