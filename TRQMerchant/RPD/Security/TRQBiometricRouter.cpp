/*
 * Forwards a checkout's biometric work to two shared objects, the prompt manager and the keychain
 * wrapper, and keeps only what must survive between calls. Key generation parks the new private
 * key in privateKeyRef_, and storePrivateKey() takes it out again, so generation has to come first
 * and a parked key is offered to the keychain once at most. Decryption never looks at the parked
 * key: it reads the stored one, so it depends on an earlier successful store. Items live under
 * fixed labels, whatever label or key an override is given.
 */
#include "TRQMerchant/RPD/Security/TRQBiometricRouter.h"

#include "TRQMerchant/RPD/Security/TRQRPDCryptoImpl.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "TRVBiometrics/TRVKeyChainWrapper.h"
#include "TRVCore/Logger/KLGLoggerImpl/Logger.h"
#include "platform/auth/LAContext.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/DispatchQueue.h"

namespace {

constexpr const char* kLogTag = "TRQBiometricRouter";

}  // namespace

void TRQBiometricRouter::performBiometricAuthentication(PromptCompletion completion) {
    TRVBiometricsManager::sharedInstance().authenticateWithBiometricsWithFallBackTitle(
        "", cancelTitle(), TRQUtils::localeProviderText(kTRQFingerprintPromptMessageKey),
        [completion = std::move(completion)](platform::LAContextPtr, TRVBiometricPromptResult result) {
            switch (result) {
                case TRVBiometricPromptResult::Authenticated:
                case TRVBiometricPromptResult::Cancel:
                    completion(result);
                    break;
                // Folds the remaining results into Failed, so a caller handles three outcomes even
                // if the enum gains values later.
                default:
                    completion(TRVBiometricPromptResult::Failed);
                    break;
            }
        });
}

void TRQBiometricRouter::generateKeyPairWithCompletion(const KeyPairCompletion& completion) {
    auto& keychain = TRVKeyChainWrapper::sharedInstance();
    platform::PrivateKeyPtr privateKey;
    platform::PublicKeyPtr publicKey;
    std::optional<platform::Error> failure;
    // The callbacks in this method write to its locals by reference and the result is tested right
    // after the call. Both depend on the wrapper calling back before it returns; a late callback
    // would write to locals that no longer exist.
    keychain.generateKeyPairForLabel(kAuthenticationKeyPairLabel, TRVKeyType::RSA,
                                     [&](platform::PrivateKeyPtr generatedPrivate,
                                         platform::PublicKeyPtr generatedPublic, std::optional<platform::Error> error) {
                                         privateKey = std::move(generatedPrivate);
                                         publicKey = std::move(generatedPublic);
                                         failure = std::move(error);
                                     });
    // Returning here leaves privateKeyRef_ as it was, because the earlier key is dropped only once
    // a new pair exists.
    if (failure) {
        completion(nullptr, std::nullopt, failure);
        return;
    }
    // A pair that was never stored is dropped with the new enrolment.
    privateKeyRef_.set(nullptr);
    // The store must come before the export below, which reads the key back by this same label.
    // Each callback overwrites `failure`, with nothing on success, so every check sees the outcome
    // of its own step alone.
    keychain.storePublicKeyWithLabel(kTRQPublicKeyLabel, publicKey,
                                     [&](std::optional<platform::KeychainResult>,
                                         std::optional<platform::Error> error) { failure = std::move(error); });
    if (failure) {
        completion(nullptr, std::nullopt, failure);
        return;
    }
    std::optional<std::string> exported;
    keychain.base64EncodedASN1FromattedPublicKey(
        kTRQPublicKeyLabel, TRVKeyType::RSA,
        [&](std::optional<std::string> text, std::optional<platform::Error> error) {
            exported = std::move(text);
            failure = std::move(error);
        });
    // An export that gives neither text nor error also ends here, and the completion then receives
    // three empty values. A caller has to test the key itself and not just the error.
    if (failure || !exported) {
        completion(nullptr, std::nullopt, failure);
        return;
    }
    // Parked only after the export worked, so a private key whose public half was never handed out
    // cannot be stored later. It is set before the completion runs, which lets the completion call
    // storePrivateKey() straight away.
    privateKeyRef_.set(privateKey);
    completion(std::move(privateKey), std::move(exported), std::nullopt);
}

void TRQBiometricRouter::base64EncodedASN1FromattedPublicKey(const std::string&, const TextCompletion& completion) {
    // This label differs from kTRQPublicKeyLabel, the one generateKeyPairWithCompletion() exports
    // from.
    TRVKeyChainWrapper::sharedInstance().base64EncodedASN1FromattedPublicKey(kAuthenticationKeyPairLabel,
                                                                             TRVKeyType::RSA, completion);
}

void TRQBiometricRouter::storeToKeyChain(const std::string&, const std::optional<platform::Bytes>& value,
                                         const ErrorCompletion& completion) {
    TRVKeyChainWrapper::sharedInstance().storeToKeyChain(kBiometricsEncryptedLongLivedTokenKey, value, completion);
}

void TRQBiometricRouter::deleteStoreKeyChain(const std::string&, ErrorCompletion completion) {
    // The block runs after this call may have returned, so it owns the completion and captures
    // nothing of the router.
    platform::DispatchQueue::global()->async([completion = std::move(completion)] {
        TRVKeyChainWrapper::sharedInstance().deleteStoreKeyChain(kBiometricsEncryptedLongLivedTokenKey, completion);
    });
}

void TRQBiometricRouter::evaluateBiometricAvailableWithCompletion(AvailabilityCompletion completion) {
    TRVBiometricsManager::sharedInstance().evaluateBiometricAvailableWithCompletion(std::move(completion));
}

bool TRQBiometricRouter::isBiometricsAvailable() {
    // Type and error of one check: the manager's shared last error may
    // already belong to another thread's check.
    std::optional<platform::Error> error;
    const TRQBiometryType type = TRVBiometricsManager::sharedInstance().biometricsTypeWithError(&error);
    // Both conditions count: a type that is reported together with an error still gives false.
    return type != TRQBiometryType::None && !error;
}

TRQBiometryType TRQBiometricRouter::biometricsType() { return TRVBiometricsManager::sharedInstance().biometricsType(); }

void TRQBiometricRouter::decryptLongLivedToken(const std::optional<std::string>& encryptedToken,
                                               TextCompletion completion) {
    if (!encryptedToken) {
        completion(std::nullopt, std::nullopt);
        return;
    }
    // The titles are set before the context goes to the keychain, since the key read shows its
    // prompt through it.
    auto context = platform::LAContext::create();
    context->setLocalizedFallbackTitle("");
    context->setLocalizedCancelTitle(cancelTitle());
    TRVKeyChainWrapper::sharedInstance().privateKeyWithLabel(
        kAuthenticationKeyPairLabel, TRQUtils::localizedStringForKey(kTRQBiometricPromptMessageKey), context,
        TRVKeyType::RSA,
        [token = *encryptedToken, completion = std::move(completion)](platform::PrivateKeyPtr privateKey,
                                                                      std::optional<platform::Error> error) {
            if (error) {
                completion(std::nullopt, std::move(error));
                return;
            }
            // Text that is no base64 decrypts as empty data, which the
            // decryption refuses with its input error.
            const platform::Bytes cipher = platform::base64Decode(token).value_or(platform::Bytes{});
            std::optional<platform::Error> decryptError;
            // A null key that arrives without an error needs no check of its own: rsaDecrypt
            // refuses it with InvalidInput, and that error is passed on below.
            auto plain = TRQRPDCryptoImpl().rsaDecrypt(cipher, privateKey, kTRQRPDCryptoRSAPaddingPKCS1, &decryptError);
            if (!plain) {
                completion(std::nullopt, std::move(decryptError));
                return;
            }
            completion(platform::toString(*plain), std::nullopt);
        });
}

void TRQBiometricRouter::storePrivateKey() {
    // Taking the key and clearing the field in one step means two calls cannot both store it; the
    // second finds null and returns. A failed store does not put the key back.
    platform::PrivateKeyPtr privateKey = privateKeyRef_.exchange(nullptr);
    if (!privateKey) {
        return;
    }
    auto& keychain = TRVKeyChainWrapper::sharedInstance();
    std::optional<platform::Error> failure;
    keychain.storePrivateKeyWithLabel(kAuthenticationKeyPairLabel, privateKey,
                                      [&](std::optional<platform::KeychainResult>,
                                          std::optional<platform::Error> error) { failure = std::move(error); });
    if (!failure) {
        return;
    }
    Logger::sharedManager()->errorWithTag(kLogTag, std::nullopt,
                                          "The biometric key could not be stored (" + failure->localizedDescription() +
                                              "); the long-lived token is deleted so the next checkout enrols again");
    // Called on the wrapper directly, because deleteStoreKeyChain() would only queue the deletion.
    // Its result is dropped, as the store failure has already been logged.
    keychain.deleteStoreKeyChain(kBiometricsEncryptedLongLivedTokenKey, [](std::optional<platform::Error>) {});
}

std::optional<std::string> TRQBiometricRouter::cancelTitle() const { return cancelTitle_.get(); }

// The title is read when a prompt is set up, so a change affects later prompts only.
void TRQBiometricRouter::setCancelTitle(std::optional<std::string> title) { cancelTitle_.set(std::move(title)); }
