/*
 * Tests the shared TRVKeyChainWrapper against the keychain of KeychainFixture: names and error
 * texts, RSA key pairs, public key exports and generic passwords. Keys are first generated in
 * memory, then stored under a label and read back. Most completions are expected to run before the
 * call returns, so helpers copy their results into locals; reading a private key goes through an
 * authentication prompt and answers on the global queue, so that helper waits.
 */
#include <gtest/gtest.h>

#include "TRVBiometrics/TRVKeyChainWrapper.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/security/RSACipher.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/KeychainFixture.h"

namespace {

using platform::Bytes;
using testsupport::Awaited;
using Answer = testsupport::ScriptedAuthenticationProvider::Answer;

// One label can serve both halves of a pair, because the wrapper derives a different attribute
// label for the public and the private key, as the first test spells out.
constexpr char kLabel[] = "touchIdAuthenticationKeys";

// The default value, with no key, no error and onGlobalQueue false, is also what a read that never
// answers yields, so such a read fails the checks on the error or the key.
struct KeyRead {
    platform::PrivateKeyPtr key;
    std::optional<platform::Error> error;
    bool onGlobalQueue = false;
};

class TRVKeyChainWrapperTest : public testsupport::KeychainFixture {
protected:
    TRVKeyChainWrapper& keychain_ = TRVKeyChainWrapper::sharedInstance();

    // Relies on the completion running before generateKeyPairForLabel returns: it writes to a
    // local by reference, and a later call would find that local gone.
    std::pair<platform::PrivateKeyPtr, platform::PublicKeyPtr> generate() {
        std::pair<platform::PrivateKeyPtr, platform::PublicKeyPtr> pair;
        keychain_.generateKeyPairForLabel(kLabel, TRVKeyType::RSA,
                                          [&](auto privateKey, auto publicKey, std::optional<platform::Error> error) {
                                              EXPECT_FALSE(error);
                                              pair = {privateKey, publicKey};
                                          });
        return pair;
    }

    // Returns the error, so an empty optional means the key was stored. As in generate, the
    // completion must run during the call.
    std::optional<platform::Error> storePrivate(const platform::PrivateKeyPtr& key) {
        std::optional<platform::Error> failure;
        keychain_.storePrivateKeyWithLabel(kLabel, key, [&](auto result, std::optional<platform::Error> error) {
            failure = error;
            if (result) {
                EXPECT_FALSE(result->data) << "a private key's bytes left the keychain";
            }
        });
        return failure;
    }

    // Every read gets a new LAContext, so an approval given to one read is not carried into the
    // next and each needs its own scripted answer.
    KeyRead readPrivate() {
        Awaited<KeyRead> read;
        keychain_.privateKeyWithLabel(kLabel, "Confirm to pay", platform::LAContext::create(), TRVKeyType::RSA,
                                      [&](platform::PrivateKeyPtr key, std::optional<platform::Error> error) {
                                          read.set({key, error, platform::DispatchQueue::global()->isCurrent()});
                                      });
        return read.wait().value_or(KeyRead{});
    }
};

TEST_F(TRVKeyChainWrapperTest, NamesOfAKeyPair) {
    EXPECT_EQ(TRVKeyChainWrapper::tagFromLabel(kLabel), platform::toBytes(kLabel));
    EXPECT_EQ(TRVKeyChainWrapper::labelFromTag(platform::toBytes("PublicKeyLabel")), "PublicKeyLabel");
    EXPECT_EQ(TRVKeyChainWrapper::publicKeyAttributeLabelFromString(kLabel),
              "touchIdAuthenticationKeys-PublicKey.label.3243");
    EXPECT_EQ(TRVKeyChainWrapper::privateKeyAttributeLabelFromString(kLabel),
              "touchIdAuthenticationKeys-PrivateKey.label.4332");
    // The attributes explain the next tests: keys have 1024 bits, and since the private key is not
    // permanent, generating a pair adds nothing to the keychain.
    auto attributes = TRVKeyChainWrapper::getRSADictionaryForLabel(kLabel);
    EXPECT_EQ(attributes->keySizeInBits, 1024u);
    EXPECT_FALSE(attributes->privateKeyPermanent);
    // A key type outside the enum's known values gives no query at all.
    EXPECT_FALSE(TRVKeyChainWrapper::publicSearchQuery(kLabel, static_cast<TRVKeyType>(5)));
}

TEST_F(TRVKeyChainWrapperTest, StatusTextsAndErrors) {
    // A status without a text of its own falls back to its number, so -128 becomes "-128". Later
    // tests see this fallback at the end of longer messages.
    const struct {
        platform::OSStatus status;
        const char* text;
    } cases[] = {{0, "success"},
                 {-25300, "error item not found"},
                 {-25299, "error item already exists"},
                 {-25293, "error item authentication failed"},
                 {-128, "-128"}};
    for (const auto& entry : cases) {
        EXPECT_EQ(TRVKeyChainWrapper::keychainErrorToString(entry.status), entry.text);
    }
    // The message is passed in complete: it is stored unchanged, and the status goes only into the
    // code, not into the text.
    const platform::Error error = TRVKeyChainWrapper::errorObjectWithCode(-25300, "Can't get private key= x");
    EXPECT_EQ(error.domain(), "Biometrics");
    EXPECT_EQ(error.code(), -25300);
    EXPECT_EQ(error.userInfo(),
              (nlohmann::json{{platform::Error::kLocalizedDescriptionKey, "Can't get private key= x"}}));
}

TEST_F(TRVKeyChainWrapperTest, KeyPairIsNotStoredUntilItsKeysAre) {
    auto [privateKey, publicKey] = generate();
    ASSERT_TRUE(privateKey);
    EXPECT_EQ(privateKey->sizeInBits(), 1024u);
    EXPECT_EQ(*publicKey, *privateKey->publicKey());
    // Zero key items here shows that generation alone leaves the keychain untouched; only the
    // store calls below add one.
    EXPECT_EQ(itemCount(platform::KeychainItemClass::key), 0u);

    // Storing one public label twice leaves one item, holding the second key.
    auto second = generate();
    for (const auto& key : {publicKey, second.second}) {
        keychain_.storePublicKeyWithLabel("PublicKeyLabel", key,
                                          [&](auto result, std::optional<platform::Error> error) {
                                              // In the second round the label is already taken.
                                              // That has to count as a replacement, not come back
                                              // as -25299, item already exists.
                                              ASSERT_FALSE(error);
                                              EXPECT_EQ(result->data, key->rsaPublicKeyDER());
                                              EXPECT_EQ(*result->publicKey, *key);
                                          });
    }
    EXPECT_EQ(itemCount(platform::KeychainItemClass::key), 1u);
    keychain_.publicKeyWithLabel("PublicKeyLabel", TRVKeyType::RSA,
                                 [&](auto data, std::optional<platform::Error> error) {
                                     EXPECT_FALSE(error);
                                     EXPECT_EQ(data, second.second->rsaPublicKeyDER());
                                 });
}

TEST_F(TRVKeyChainWrapperTest, PrivateKeyReadsBehindThePromptOnTheGlobalQueue) {
    // Never stored: not found, on the global queue.
    KeyRead missing = readPrivate();
    EXPECT_TRUE(missing.onGlobalQueue);
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(missing.error->code(), -25300);
    EXPECT_EQ(missing.error->localizedDescription(), "Can't get private key= error item not found");

    auto [privateKey, publicKey] = generate();
    ASSERT_FALSE(storePrivate(privateKey));

    // Set after the read of the missing key, so these three answers go to the three reads below,
    // in this order.
    authentication_->script({Answer::cancel, Answer::fail, Answer::approve});
    KeyRead cancelled = readPrivate();
    EXPECT_TRUE(cancelled.onGlobalQueue);
    ASSERT_TRUE(cancelled.error);
    EXPECT_EQ(cancelled.error->code(), -128);
    // Cancelling has a prefix of its own, while a failed authentication uses the general private
    // key prefix with the text for -25293. Callers can tell the two apart by code or by text.
    EXPECT_EQ(cancelled.error->localizedDescription(), "User canceled the operation= -128");

    KeyRead failed = readPrivate();
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->code(), -25293);
    EXPECT_EQ(failed.error->localizedDescription(), "Can't get private key= error item authentication failed");

    KeyRead approved = readPrivate();
    ASSERT_FALSE(approved.error);
    ASSERT_TRUE(approved.key);
    // The keys are compared through their public halves, which needs no private key bytes.
    EXPECT_EQ(*approved.key->publicKey(), *publicKey);
    EXPECT_EQ(authentication_->requests().back().reason, "Confirm to pay");
}

TEST_F(TRVKeyChainWrapperTest, ExportsOfTheStoredPublicKey) {
    auto [privateKey, publicKey] = generate();
    keychain_.storePublicKeyWithLabel(kLabel, publicKey, [](auto, auto) {});
    // This export is the SubjectPublicKeyInfo form, which wraps the key with its algorithm
    // identifier; the one below is the bare RSA public key, so their decoded bytes differ.
    keychain_.base64EncodedASN1FromattedPublicKey(kLabel, TRVKeyType::RSA, [&](auto text, auto error) {
        ASSERT_FALSE(error);
        EXPECT_EQ(platform::base64Decode(*text), publicKey->subjectPublicKeyInfoDER());
    });
    keychain_.base64EncodedPublicKey(kLabel, TRVKeyType::RSA, [&](auto text, auto error) {
        ASSERT_FALSE(error);
        // 140 bytes are 188 characters: two full lines and a third.
        EXPECT_EQ(text->size(), 188u + 4u);
        // Lines hold 64 characters. The first break sits at 64 and 65, the second line fills 66 to
        // 129, and the next break sits at 130 and 131. The last 60 characters have no break after
        // them, which gives 64 + 2 + 64 + 2 + 60 = 192.
        EXPECT_EQ(text->substr(64, 2), "\r\n");
        EXPECT_EQ(text->substr(130, 2), "\r\n");
        std::string joined = *text;
        std::erase(joined, '\r');
        std::erase(joined, '\n');
        EXPECT_EQ(platform::base64Decode(joined), publicKey->rsaPublicKeyDER());
    });
    // A missing public key is reported with -1 and the label in the text, not with the keychain
    // status -25300 that a missing private key gives.
    keychain_.base64EncodedASN1FromattedPublicKey("never stored", TRVKeyType::RSA, [&](auto text, auto error) {
        EXPECT_FALSE(text);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), -1);
        EXPECT_EQ(error->localizedDescription(), "Can't get public key= never stored");
    });
}

TEST_F(TRVKeyChainWrapperTest, GenericPasswordsReplaceInOneStep) {
    const std::string service = "encryptedLongLivedTokenKey";
    std::optional<platform::Error> failure;
    // Each store overwrites failure, so it always tells about the latest write, and a success
    // clears an earlier error.
    auto store = [&](std::optional<Bytes> value) {
        keychain_.storeToKeyChain(service, value, [&](std::optional<platform::Error> error) { failure = error; });
    };
    auto stored = [&] {
        std::optional<Bytes> value;
        keychain_.retrieveFromKeyChain(service, [&](auto data, auto) { value = data; });
        return value;
    };
    store(platform::toBytes("first"));
    ASSERT_FALSE(failure);
    // Storing no value is accepted without an error and changes nothing: it neither deletes nor
    // empties the entry, so "first" is still there.
    store(std::nullopt);
    EXPECT_FALSE(failure);
    EXPECT_EQ(stored(), platform::toBytes("first"));
    store(platform::toBytes("second"));
    EXPECT_EQ(stored(), platform::toBytes("second"));
    EXPECT_EQ(itemCount(platform::KeychainItemClass::genericPassword), 1u);

    // A write that fails leaves the stored value and reports the status.
    ASSERT_TRUE(testsupport::runWithFileSizeLimit(4096, [&] { store(Bytes(64 * 1024, 'x')); }));
    // The value has 64 * 1024 = 65536 bytes against a limit of 4096, so the write cannot complete.
    // Its status -36 has no text and appears as a number.
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->localizedDescription(), "Can't Store key value to keychain= -36");
    // The old value must survive the failed write, so replacing cannot mean deleting first and
    // adding afterwards.
    EXPECT_EQ(stored(), platform::toBytes("second"));

    keychain_.deleteStoreKeyChain(service, [&](std::optional<platform::Error> error) { failure = error; });
    EXPECT_FALSE(failure);
    // Deleting a second time is an error, not a silent success: the entry is gone, so the status
    // is -25300.
    keychain_.deleteStoreKeyChain(service, [&](std::optional<platform::Error> error) { failure = error; });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), -25300);
    EXPECT_EQ(failure->localizedDescription(), "Can't Remove Store key value from keychain= error item not found");
    keychain_.retrieveFromKeyChain(service, [&](auto data, auto error) {
        EXPECT_FALSE(data);
        EXPECT_EQ(error->localizedDescription(), "Can't get private key= error item not found");
    });
}

}  // namespace
