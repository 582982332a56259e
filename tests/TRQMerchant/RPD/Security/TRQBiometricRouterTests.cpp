/*
 * Runs the biometric router end to end against a scripted authentication provider. A key pair is
 * generated, a token is encrypted to its public half, the token manager saves the result, the
 * router stores the private half, and decryption then brings the plain token back after a prompt.
 * Completions may arrive on another queue, so the helpers park results in an Awaited and block
 * until they come. Order matters: a pair must be generated before storePrivateKey has anything to
 * store, and answers must be scripted before the call that prompts.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "TRQMerchant/RPD/Security/TRQBiometricRouter.h"
#include "TRQMerchant/RPD/Security/TRQRPDCryptoImpl.h"
#include "TRQMerchant/RPD/Security/TRQRPDTokenManager.h"
#include "TRVBiometrics/TRVKeyChainWrapper.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/security/FileKeychainBackend.h"
#include "tests/TRQMerchant/RPD/Security/SecurityFixture.h"

namespace {

using platform::Bytes;
using testsupport::Awaited;
using Answer = testsupport::ScriptedAuthenticationProvider::Answer;

// Result of one decryption. A default value, with neither token nor error, also stands for a
// completion that never came, so tests assert on the field they expect to be filled.
struct Decrypted {
    std::optional<std::string> token;
    std::optional<platform::Error> error;
    bool onGlobalQueue = false;
};

// What the wallet server does with the enrolled public key: encrypts the
// long-lived token to it and sends it as base64.
std::string encryptedForDevice(const std::string& publicKeyText, const std::string& token) {
    auto publicKey = platform::PublicKey::fromSubjectPublicKeyInfoDER(*platform::base64Decode(publicKeyText));
    EXPECT_TRUE(publicKey);
    auto cipher = TRQRPDCryptoImpl().rsaEncrypt(platform::toBytes(token), publicKey, 1, nullptr);
    return platform::base64Encode(*cipher);
}

class TRQBiometricRouterTest : public trqtest::SecurityFixture {
protected:
    struct Enrolment {
        platform::PrivateKeyPtr privateKey;
        std::string publicKey;
    };

    // Fills a local by reference and returns it without waiting, which works because the router
    // calls this completion before generateKeyPairWithCompletion returns. If generation ever
    // became asynchronous, this helper would need an Awaited like the ones below.
    static Enrolment enrol(TRQBiometricRouter& router) {
        Enrolment enrolment;
        router.generateKeyPairWithCompletion([&](auto privateKey, auto publicKey, auto error) {
            EXPECT_FALSE(error);
            enrolment = {privateKey, publicKey.value_or("")};
        });
        return enrolment;
    }

    static Decrypted decrypt(TRQBiometric& router, const std::optional<std::string>& token) {
        Awaited<Decrypted> decrypted;
        router.decryptLongLivedToken(token, [&](auto text, auto error) {
            // The queue is sampled inside the completion, since after the wait the code is back on
            // the test's own thread.
            decrypted.set({text, error, platform::DispatchQueue::global()->isCurrent()});
        });
        return decrypted.wait().value_or(Decrypted{});
    }

    static std::optional<platform::Error> save(const TRQRPDTokenManager& manager) {
        Awaited<std::optional<platform::Error>> saved;
        manager.save([&](std::optional<platform::Error> error) { saved.set(error); });
        // Two optionals are nested here: the outer one says whether the completion ran, the inner
        // one carries its error. The appCancel fallback makes a completion that never came read as
        // a failed save, not as a success.
        return saved.wait().value_or(platform::laError(platform::LAErrorCode::appCancel));
    }
};

// Enrolment, the token saved and read back by new instances, and its
// decryption behind the biometric prompt.
TEST_F(TRQBiometricRouterTest, EnrolSaveReadBackAndDecryptBehindThePrompt) {
    TRQBiometricRouter enrolling;
    const Enrolment enrolment = enrol(enrolling);
    ASSERT_TRUE(enrolment.privateKey);
    // The public key travels as base64 of its SubjectPublicKeyInfo DER, the same form
    // encryptedForDevice parses.
    EXPECT_EQ(platform::base64Decode(enrolment.publicKey),
              enrolment.privateKey->publicKey()->subjectPublicKeyInfoDER());
    EXPECT_EQ(enrolment.privateKey->sizeInBits(), 1024u);

    const std::string token = "LLT-7f3a9c01-token-from-the-wallet";
    TRQRPDTokenManager received(encryptedForDevice(enrolment.publicKey, token), "30", "90",
                                platform::Date::now().addingTimeInterval(30 * 86400.0),
                                platform::Date::now().addingTimeInterval(90 * 86400.0));
    ASSERT_FALSE(save(received));
    enrolling.storePrivateKey();
    // Generation leaves one key item in the keychain and storePrivateKey adds the second.
    EXPECT_EQ(itemCount(platform::KeychainItemClass::key), 2u);

    // A later checkout: fresh keychain backend, manager and router.
    platform::Keychain::setBackend(std::make_shared<platform::FileKeychainBackend>());
    // The default constructor loads the saved record, so the values compared below come from
    // storage and not from the memory of the first manager.
    TRQRPDTokenManager stored;
    EXPECT_EQ(stored.encryptedToken(), received.encryptedToken());
    EXPECT_EQ(stored.thresholdTime(), "30");
    EXPECT_FALSE(stored.isTokenExpired());
    stored.biometricHandler()->setCancelTitle("Use password");
    // The answers are used up in order: the first decryption is approved, the second is cancelled.
    authentication_->script({Answer::approve, Answer::cancel});
    const Decrypted decrypted = decrypt(*stored.biometricHandler(), stored.encryptedToken());
    EXPECT_FALSE(decrypted.error);
    EXPECT_EQ(decrypted.token, token);
    EXPECT_TRUE(decrypted.onGlobalQueue);
    const auto prompt = authentication_->requests().back();
    EXPECT_EQ(prompt.reason, trqtest::kBiometricPromptText);
    EXPECT_EQ(prompt.fallbackTitle, "");
    EXPECT_EQ(prompt.cancelTitle, "Use password");

    // Token and key are the same as in the successful call, so the scripted cancel alone accounts
    // for the error.
    const Decrypted cancelled = decrypt(*stored.biometricHandler(), stored.encryptedToken());
    EXPECT_FALSE(cancelled.token);
    ASSERT_TRUE(cancelled.error);
    EXPECT_EQ(cancelled.error->code(), -128);
    EXPECT_EQ(cancelled.error->localizedDescription(), "User canceled the operation= -128");
}

// The failures follow the order of the work: finding the key, asking the user, decoding the
// base64, then RSA. The request count tells which of them were reached before or after a prompt.
TEST_F(TRQBiometricRouterTest, DecryptionFailures) {
    TRQBiometricRouter router;
    // No key stored.
    Decrypted missing = decrypt(router, "AAAA");
    EXPECT_TRUE(missing.onGlobalQueue);
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(missing.error->code(), -25300);
    EXPECT_EQ(missing.error->localizedDescription(), "Can't get private key= error item not found");

    const Enrolment enrolment = enrol(router);
    router.storePrivateKey();
    // Not base64: the input error, after the prompt.
    authentication_->script({Answer::approve, Answer::approve});
    Decrypted notBase64 = decrypt(router, "not base64!");
    ASSERT_TRUE(notBase64.error);
    EXPECT_EQ(notBase64.error->code(), 18104);
    EXPECT_EQ(notBase64.error->localizedDescription(), "Input data either null or length is 0.");
    // One request in total: the bad text was rejected after its prompt, and the earlier lookup
    // without a key raised none.
    EXPECT_EQ(authentication_->requests().size(), 1u);
    // Cipher text of another key.
    auto other = platform::PrivateKey::generateRSA(1024);
    // The other key has the same 1024-bit size, so the cipher text has the right length and fails
    // purely because the key does not match.
    auto foreign = TRQRPDCryptoImpl().rsaEncrypt(platform::toBytes("x"), other->publicKey(), 1, nullptr);
    Decrypted rejected = decrypt(router, platform::base64Encode(*foreign));
    ASSERT_TRUE(rejected.error);
    EXPECT_EQ(rejected.error->code(), 18101);

    // No token: at once, on the caller's thread, with nothing.
    int calls = 0;
    router.decryptLongLivedToken(std::nullopt, [&](auto text, auto error) {
        ++calls;
        EXPECT_FALSE(text);
        EXPECT_FALSE(error);
    });
    EXPECT_EQ(calls, 1);
    // Still the two prompts of the calls above, so the absent token asked the user nothing.
    EXPECT_EQ(authentication_->requests().size(), 2u);
}

TEST_F(TRQBiometricRouterTest, EnrolmentsReplaceTheKeyItems) {
    TRQBiometricRouter router;
    // Nothing generated: nothing stored, no prompt.
    router.storePrivateKey();
    EXPECT_EQ(itemCount(platform::KeychainItemClass::key), 0u);

    enrol(router);
    const Enrolment second = enrol(router);
    // Two enrolments leave one item, not two: the second pair takes the place of the first.
    EXPECT_EQ(itemCount(platform::KeychainItemClass::key), 1u);
    router.storePrivateKey();
    router.storePrivateKey();
    // Storing the same key again replaces its item, so the count stays at two instead of growing
    // to three.
    EXPECT_EQ(itemCount(platform::KeychainItemClass::key), 2u);

    // Reading the private key back goes through the prompt as well and needs an approval of its
    // own.
    authentication_->script({Answer::approve});
    Awaited<platform::PrivateKeyPtr> stored;
    TRVKeyChainWrapper::sharedInstance().privateKeyWithLabel(kAuthenticationKeyPairLabel, "", nullptr, TRVKeyType::RSA,
                                                             [&](auto key, auto) { stored.set(key); });
    auto key = stored.wait();
    // The first check is that the completion came at all, the second that it brought a key.
    ASSERT_TRUE(key && *key);
    // The stored key must belong to the second enrolment, because a token encrypted to the latest
    // public key could not be opened with the first one.
    EXPECT_EQ(*(*key)->publicKey(), *second.privateKey->publicKey());
}

// A backend that refuses to keep private keys.
class NoPrivateKeysBackend : public platform::ForwardingKeychainBackend {
public:
    using ForwardingKeychainBackend::ForwardingKeychainBackend;
    // Both add and replace refuse, so a store fails whichever of them it uses. Items without a
    // private key pass through to the wrapped backend, which lets the token record be saved.
    platform::OSStatus add(const platform::KeychainItem& item) override {
        return item.privateKey ? platform::errSecIO : ForwardingKeychainBackend::add(item);
    }
    platform::OSStatus replace(const platform::KeychainItem& item) override {
        return item.privateKey ? platform::errSecIO : ForwardingKeychainBackend::replace(item);
    }
};

// A token whose key could not be stored would never decrypt: it is deleted,
// so the next checkout enrols again.
TEST_F(TRQBiometricRouterTest, FailedPrivateKeyStoreDeletesTheToken) {
    platform::Keychain::setBackend(
        std::make_shared<NoPrivateKeysBackend>(std::make_shared<platform::FileKeychainBackend>()));
    TRQBiometricRouter router;
    const Enrolment enrolment = enrol(router);
    TRQRPDTokenManager received(encryptedForDevice(enrolment.publicKey, "token"), "30", "90", std::nullopt,
                                std::nullopt);
    ASSERT_FALSE(save(received));
    // Proves the record exists beforehand, so that its absence below can be put down to the failed
    // key store. The deletion is checked without a wait and must be finished when storePrivateKey
    // returns.
    ASSERT_TRUE(TRQRPDTokenManager::retriveStoredToken());
    router.storePrivateKey();
    EXPECT_FALSE(TRQRPDTokenManager::retriveStoredToken());
    EXPECT_FALSE(TRQRPDTokenManager().encryptedToken());
}

TEST_F(TRQBiometricRouterTest, TokenItemDeletionCompletesOnTheGlobalQueue) {
    TRQBiometricRouter router;
    router.storeToKeyChain("ignored", platform::toBytes("record"), [](auto error) { EXPECT_FALSE(error); });
    // The first pass deletes the record and reports no error, counted as 0; the second finds
    // nothing and reports -25300.
    for (std::int64_t expected : {0, -25300}) {
        struct Deleted {
            std::optional<platform::Error> error;
            bool onGlobalQueue;
        };
        Awaited<Deleted> deleted;
        router.deleteStoreKeyChain("ignored", [&](auto error) {
            deleted.set({error, platform::DispatchQueue::global()->isCurrent()});
        });
        auto result = deleted.wait();
        ASSERT_TRUE(result);
        EXPECT_TRUE(result->onGlobalQueue);
        EXPECT_EQ(result->error ? result->error->code() : 0, expected);
    }
}

// A cancel by the user keeps its own result, while fallback, lockout and a failed match are all
// reported as Failed.
TEST_F(TRQBiometricRouterTest, OwnPromptResults) {
    const struct {
        Answer answer;
        TRVBiometricPromptResult result;
    } cases[] = {{Answer::approve, TRVBiometricPromptResult::Authenticated},
                 {Answer::cancel, TRVBiometricPromptResult::Cancel},
                 {Answer::fallback, TRVBiometricPromptResult::Failed},
                 {Answer::lockOut, TRVBiometricPromptResult::Failed},
                 {Answer::fail, TRVBiometricPromptResult::Failed}};
    TRQBiometricRouter router;
    router.setCancelTitle("Later");
    for (const auto& entry : cases) {
        // Restores the state of a newly made provider, so that nothing left by one answer, such as
        // a lockout, carries over into the next case.
        authentication_->setState(testsupport::ScriptedAuthenticationProvider().state());
        authentication_->script({entry.answer});
        Awaited<TRVBiometricPromptResult> result;
        router.performBiometricAuthentication([&](auto outcome) { result.set(outcome); });
        EXPECT_EQ(result.wait(), entry.result);
        EXPECT_EQ(authentication_->requests().back().reason, trqtest::kFingerprintPromptText);
        EXPECT_EQ(authentication_->requests().back().cancelTitle, "Later");
        EXPECT_EQ(authentication_->requests().back().fallbackTitle, "");
    }
}

// Biometry that one thread finds and another does not: that other
// thread's failed checks must not change the first thread's answers.
class SplitDeviceProvider : public testsupport::ScriptedAuthenticationProvider {
public:
    platform::AuthenticationState state() override {
        // The id is written by the second thread while others may be asking for the state, so both
        // sides take the mutex. Until it is set, the default id matches no running thread and
        // everyone sees the scripted state.
        std::lock_guard lock(mutex_);
        return std::this_thread::get_id() == withoutBiometry_ ? platform::AuthenticationState{}
                                                              : ScriptedAuthenticationProvider::state();
    }
    void setThreadWithoutBiometry(std::thread::id id) {
        std::lock_guard lock(mutex_);
        withoutBiometry_ = id;
    }

private:
    std::mutex mutex_;
    std::thread::id withoutBiometry_;
};

TEST_F(TRQBiometricRouterTest, AvailabilityAnswersFromItsOwnCheck) {
    auto provider = std::make_shared<SplitDeviceProvider>();
    testsupport::ScopedAuthenticationProvider installed(provider);
    std::atomic<bool> done{false};
    std::atomic<bool> started{false};
    std::thread other([&] {
        // The id is set before started is raised, so the checks below begin with the two threads
        // already seeing different devices.
        provider->setThreadWithoutBiometry(std::this_thread::get_id());
        started = true;
        while (!done) {
            TRVBiometricsManager::sharedInstance().biometricsType();
        }
    });
    while (!started) {
        std::this_thread::yield();
    }
    TRQBiometricRouter router;
    // Failures are counted, not asserted inside the loop: an early return would destroy a thread
    // that is still joinable, which ends the process.
    int unavailable = 0;
    for (int i = 0; i < 3000; ++i) {
        unavailable += router.isBiometricsAvailable() ? 0 : 1;
    }
    done = true;
    other.join();
    EXPECT_EQ(unavailable, 0);
    EXPECT_EQ(router.biometricsType(), TRQBiometryType::Fingerprint);

    provider->setState({platform::LABiometryType::faceID, false, false, true});
    // Here the device type is Face ID but the check fails, so the reported type is None: it
    // follows availability, not the kind of sensor.
    EXPECT_FALSE(router.isBiometricsAvailable());
    EXPECT_EQ(router.biometricsType(), TRQBiometryType::None);
}

}  // namespace
