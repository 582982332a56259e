/*
 * Exercises the keychain through its public calls and its file backend: statuses, file modes,
 * sharing between processes, damaged files, failed writes, the biometric prompt and key
 * generation. Small builders make matching items and queries, and the fixture gives each test its
 * own sandbox folder with the backend reset. Some tests open a second FileKeychainBackend on that
 * folder, or start this executable again, to show that the state lives on disk and not in one
 * object's memory.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "platform/foundation/FileUtils.h"
#include "platform/security/FileKeychainBackend.h"
#include "platform/security/Keychain.h"
#include "platform/security/RSACipher.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/SandboxFixture.h"
#include "tests/support/ScriptedAuthentication.h"

// POSIX leaves it to the program to declare this variable. It is read below to pass the parent's
// environment on to the child.
extern char** environ;

namespace {

using platform::Bytes;
using platform::Keychain;
using platform::KeychainItem;
using platform::KeychainQuery;
using platform::KeychainResult;
using testsupport::ScriptedAuthenticationProvider;

// Set by the parent test for its child process. In an ordinary run it is absent, which makes the
// child's test skip itself.
constexpr char kChildFolderVariable[] = "TRQ_KEYCHAIN_CHILD_FOLDER";

// Builds a password item told apart by its service name alone. It has no access control, so
// reading it back needs no prompt.
KeychainItem password(std::string service, std::string value) {
    KeychainItem item;
    item.itemClass = platform::KeychainItemClass::genericPassword;
    item.service = std::move(service);
    item.data = platform::toBytes(value);
    return item;
}

KeychainQuery passwordQuery(std::string service) {
    KeychainQuery query;
    query.itemClass = platform::KeychainItemClass::genericPassword;
    query.service = std::move(service);
    query.returnData = true;
    return query;
}

// Builds either half of a key pair. Both halves carry the tag "device", so the key class is what
// separates them. The private half also gets biometric access control, which means reading it goes
// through the authentication provider, while the public half can be read freely.
KeychainItem keyItem(platform::KeychainKeyClass keyClass, const platform::PrivateKeyPtr& key) {
    KeychainItem item;
    item.itemClass = platform::KeychainItemClass::key;
    item.keyClass = keyClass;
    item.keyType = platform::KeychainKeyType::rsa;
    item.applicationTag = platform::toBytes("device");
    item.label = keyClass == platform::KeychainKeyClass::privateKey ? "device-private" : "device-public";
    if (keyClass == platform::KeychainKeyClass::privateKey) {
        item.privateKey = key;
        item.accessControl =
            platform::KeychainAccessControl{platform::KeychainAccessibility::whenUnlockedThisDeviceOnly,
                                            platform::KeychainAccessControlFlags::biometryAny};
    } else {
        item.publicKey = key->publicKey();
    }
    return item;
}

// Asks for both the key object and its bytes, so that a test can see the bytes being withheld for
// a private key and delivered for a public one.
KeychainQuery keyQuery(platform::KeychainKeyClass keyClass) {
    KeychainQuery query;
    query.itemClass = platform::KeychainItemClass::key;
    query.keyClass = keyClass;
    query.applicationTag = platform::toBytes("device");
    query.returnRef = true;
    query.returnData = true;
    return query;
}

// Generated on first use and then shared by the tests, because making an RSA key is slow.
const platform::PrivateKeyPtr& deviceKey() {
    static const auto key = platform::PrivateKey::generateRSA(1024);
    return key;
}

// Gives nullopt both when the query fails and when it succeeds without data. Tests that care about
// the status call copyMatching themselves.
std::optional<std::string> storedValue(const KeychainQuery& query) {
    KeychainResult result;
    if (Keychain::copyMatching(query, &result) != platform::errSecSuccess || !result.data) {
        return std::nullopt;
    }
    return platform::toString(*result.data);
}

// Drops the current backend before and after each test, so that one bound to an earlier test's
// sandbox folder isn't used by the next.
class KeychainTest : public testsupport::SandboxTest {
protected:
    KeychainTest() { Keychain::setBackend(nullptr); }
    ~KeychainTest() override { Keychain::setBackend(nullptr); }

    std::filesystem::path folder() const { return sandboxRoot() / "Library" / "Keychains"; }
};

TEST_F(KeychainTest, GenericPasswordsWithThePlatformStatuses) {
    // On an empty keychain a lookup, a removal and a replacement all report a missing item. In
    // particular, replace doesn't create one. The null result asks for the status alone.
    EXPECT_EQ(Keychain::copyMatching(passwordQuery("token"), nullptr), platform::errSecItemNotFound);
    EXPECT_EQ(Keychain::remove(passwordQuery("token")), platform::errSecItemNotFound);
    EXPECT_EQ(Keychain::replace(password("token", "x"), false, false, nullptr), platform::errSecItemNotFound);

    EXPECT_EQ(Keychain::add(password("token", "first"), false, false, nullptr), platform::errSecSuccess);
    // A second add for the same service is refused and leaves the first value in place, as the
    // next line checks.
    EXPECT_EQ(Keychain::add(password("token", "second"), false, false, nullptr), platform::errSecDuplicateItem);
    EXPECT_EQ(storedValue(passwordQuery("token")), "first");
    // This item is a bystander: its value is checked again after the replace and the remove, to
    // show that they touch just the matching service.
    EXPECT_EQ(Keychain::add(password("other", "value"), false, false, nullptr), platform::errSecSuccess);

    EXPECT_EQ(Keychain::replace(password("token", "second"), false, false, nullptr), platform::errSecSuccess);
    EXPECT_EQ(storedValue(passwordQuery("token")), "second");
    EXPECT_EQ(storedValue(passwordQuery("other")), "value");

    EXPECT_EQ(Keychain::remove(passwordQuery("token")), platform::errSecSuccess);
    EXPECT_EQ(Keychain::copyMatching(passwordQuery("token"), nullptr), platform::errSecItemNotFound);
    EXPECT_EQ(storedValue(passwordQuery("other")), "value");
}

TEST_F(KeychainTest, ItemsAreOwnerOnlyFilesThatAFreshBackendReads) {
    ASSERT_EQ(Keychain::add(password("token", "kept"), false, false, nullptr), platform::errSecSuccess);
    ASSERT_EQ(Keychain::add(keyItem(platform::KeychainKeyClass::publicKey, deviceKey()), false, false, nullptr),
              platform::errSecSuccess);

    struct stat folderStat {};
    ASSERT_EQ(::stat(folder().c_str(), &folderStat), 0);
    // The mask drops the file type bits from st_mode and leaves the permissions: 0700 for the
    // folder and 0600 for the files give access to the owner alone.
    EXPECT_EQ(folderStat.st_mode & 0777, 0700u);
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder())) {
        struct stat fileStat {};
        ASSERT_EQ(::stat(entry.path().c_str(), &fileStat), 0);
        EXPECT_EQ(fileStat.st_mode & 0777, 0600u) << entry.path();
        ++files;
    }
    // Two items make exactly two directory entries, so no temporary or helper file is left beside
    // them.
    EXPECT_EQ(files, 2u);

    // The new backend took no part in the adds above, so whatever it returns has been read from
    // the files.
    Keychain::setBackend(std::make_shared<platform::FileKeychainBackend>(folder()));
    EXPECT_EQ(storedValue(passwordQuery("token")), "kept");
    KeychainResult result;
    ASSERT_EQ(Keychain::copyMatching(keyQuery(platform::KeychainKeyClass::publicKey), &result),
              platform::errSecSuccess);
    ASSERT_TRUE(result.publicKey);
    EXPECT_EQ(*result.publicKey, *deviceKey()->publicKey());
    // For a public key the returned data is its PKCS#1 encoding, not the SubjectPublicKeyInfo
    // form.
    EXPECT_EQ(result.data, deviceKey()->publicKey()->rsaPublicKeyDER());
}

// Run by the test below in a second process: stores an item in the folder
// the environment names.
TEST(KeychainSecondProcess, StoresItem) {
    const char* folder = std::getenv(kChildFolderVariable);
    if (folder == nullptr) {
        GTEST_SKIP() << "runs only as the second process of KeychainTest.AnotherProcessSeesAndReplacesItems";
    }
    // Works on the backend directly, because the folder belongs to the parent's sandbox and not to
    // one of this process.
    platform::FileKeychainBackend backend{std::filesystem::path(folder)};
    // replace needs an existing item, so success here already shows that this process sees what
    // the parent stored. A failed assertion makes the child exit with a nonzero status, which the
    // parent checks.
    ASSERT_EQ(backend.replace(password("shared", "from the second process")), platform::errSecSuccess);
    ASSERT_EQ(backend.add(password("child", "new")), platform::errSecSuccess);
}

TEST_F(KeychainTest, AnotherProcessSeesAndReplacesItems) {
    ASSERT_EQ(Keychain::add(password("shared", "from the first process"), false, false, nullptr),
              platform::errSecSuccess);
    const std::string variable = std::string(kChildFolderVariable) + "=" + folder().string();
    // The list holds pointers into environ and into variable, not copies, so both must stay
    // unchanged until posix_spawn has returned. A null pointer ends the list.
    std::vector<char*> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        environment.push_back(*entry);
    }
    environment.push_back(const_cast<char*>(variable.c_str()));
    environment.push_back(nullptr);
    // The filter limits the child to the one storing test. Without it the child would run this
    // test as well and start further children.
    std::string filter = "--gtest_filter=KeychainSecondProcess.StoresItem";
    // The link names the running executable, so the child contains the same tests whatever path or
    // working directory the run was started with.
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, environment.data()), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The exit status has a meaning only after a normal exit, so WIFEXITED is tested first. A
    // child ended by a signal fails here too.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // The parent's backend stored the old value itself, so this read would expose a stale copy
    // kept in memory.
    EXPECT_EQ(storedValue(passwordQuery("shared")), "from the second process");
    EXPECT_EQ(storedValue(passwordQuery("child")), "new");
}

TEST_F(KeychainTest, DamagedFilesReadAsAbsentAndAreWrittenOver) {
    ASSERT_EQ(Keychain::add(password("token", "value"), false, false, nullptr), platform::errSecSuccess);
    platform::FileKeychainBackend backend(folder());
    // The path must not depend on the item's data: an empty value has to lead to the file already
    // written for "value", or the damage below would land elsewhere.
    const auto path = backend.pathForItem(password("token", ""));
    // The cases are an empty file, JSON cut off before its closing brace, plain text, and a
    // complete JSON object whose data field can't be decoded. Every round starts from a good file,
    // since the previous one ends by writing "again".
    for (const std::string damage : {"", "{\"format\":\"TRQKeychainItem\"", "not json",
                                     "{\"format\":\"TRQKeychainItem\","
                                     "\"version\":1,\"class\":0,\"accessible\":0,\"data\":\"%%%\"}"}) {
        SCOPED_TRACE(damage);
        ASSERT_TRUE(platform::writeFileAtomically(path, damage));
        EXPECT_EQ(Keychain::copyMatching(passwordQuery("token"), nullptr), platform::errSecItemNotFound);
        // The add succeeds where an intact file would give errSecDuplicateItem, so one damaged
        // file doesn't block its item for good.
        EXPECT_EQ(Keychain::add(password("token", "again"), false, false, nullptr), platform::errSecSuccess);
        EXPECT_EQ(storedValue(passwordQuery("token")), "again");
    }
}

TEST_F(KeychainTest, FailedReplaceLeavesTheOldItem) {
    ASSERT_EQ(Keychain::add(password("token", "old"), false, false, nullptr), platform::errSecSuccess);
    platform::OSStatus status = platform::errSecSuccess;
    // The new value is 65536 bytes and the limit is 4096, so the write can't complete. Since
    // status starts as success, the check below would also fail if the replacement had not run.
    ASSERT_TRUE(testsupport::runWithFileSizeLimit(4096, [&] {
        status = Keychain::replace(password("token", std::string(64 * 1024, 'x')), false, false, nullptr);
    }));

    EXPECT_EQ(status, platform::errSecIO);
    // The old value is still whole, which rules out writing the new content over the file in
    // place.
    EXPECT_EQ(storedValue(passwordQuery("token")), "old");
}

TEST_F(KeychainTest, PrivateKeysNeverLeaveAsBytes) {
    KeychainResult added;
    // Storing needs no approval: no scripted provider is installed yet. Both flags are set, but
    // the result carries just the key object and no bytes.
    ASSERT_EQ(Keychain::add(keyItem(platform::KeychainKeyClass::privateKey, deviceKey()), true, true, &added),
              platform::errSecSuccess);
    EXPECT_FALSE(added.data);
    ASSERT_TRUE(added.privateKey);

    auto provider = std::make_shared<ScriptedAuthenticationProvider>();
    testsupport::ScopedAuthenticationProvider installed(provider);
    // The item is protected by biometry, so the lookup below needs one approval scripted in
    // advance.
    provider->script({ScriptedAuthenticationProvider::Answer::approve});
    KeychainResult found;
    ASSERT_EQ(Keychain::copyMatching(keyQuery(platform::KeychainKeyClass::privateKey), &found),
              platform::errSecSuccess);
    // The query did ask for data. The lookup still succeeds and leaves the field empty instead of
    // reporting an error.
    EXPECT_FALSE(found.data);
    ASSERT_TRUE(found.privateKey);
    EXPECT_EQ(*found.privateKey->publicKey(), *deviceKey()->publicKey());

    // A key item without its key, or with a key of another type, is refused.
    KeychainItem empty = keyItem(platform::KeychainKeyClass::privateKey, deviceKey());
    empty.privateKey = nullptr;
    EXPECT_EQ(Keychain::add(empty, false, false, nullptr), platform::errSecParam);
    KeychainItem wrongType = keyItem(platform::KeychainKeyClass::publicKey, deviceKey());
    // The key itself is still RSA, so it now contradicts the declared type.
    wrongType.keyType = platform::KeychainKeyType::ec;
    EXPECT_EQ(Keychain::add(wrongType, false, false, nullptr), platform::errSecParam);
}

// A biometry-protected item is released only after the prompt approves;
// the prompt carries the query's reason and its context's titles.
TEST_F(KeychainTest, BiometricGate) {
    using Answer = ScriptedAuthenticationProvider::Answer;
    ASSERT_EQ(Keychain::add(keyItem(platform::KeychainKeyClass::privateKey, deviceKey()), false, false, nullptr),
              platform::errSecSuccess);
    // The default provider has no biometry.
    EXPECT_EQ(Keychain::copyMatching(keyQuery(platform::KeychainKeyClass::privateKey), nullptr),
              platform::errSecAuthFailed);

    auto provider = std::make_shared<ScriptedAuthenticationProvider>();
    testsupport::ScopedAuthenticationProvider installed(provider);
    // Six answers lead to three statuses. Cancelling counts as the user's cancellation even when
    // the system did it, while a failed match, the fallback choice and a lockout all read as
    // failed authentication.
    const struct {
        Answer answer;
        platform::OSStatus status;
    } cases[] = {
        {Answer::approve, platform::errSecSuccess},           {Answer::cancel, platform::errSecUserCanceled},
        {Answer::systemCancel, platform::errSecUserCanceled}, {Answer::fail, platform::errSecAuthFailed},
        {Answer::fallback, platform::errSecAuthFailed},       {Answer::lockOut, platform::errSecAuthFailed},
    };
    for (const auto& entry : cases) {
        // The state is taken from a newly made provider, so that the effect of one answer, such as
        // a lockout, can't decide the next round.
        provider->setState(ScriptedAuthenticationProvider().state());
        provider->script({entry.answer});
        auto context = platform::LAContext::create();
        context->setLocalizedFallbackTitle("");
        context->setLocalizedCancelTitle("Not now");
        KeychainQuery query = keyQuery(platform::KeychainKeyClass::privateKey);
        query.operationPrompt = "Pay with your fingerprint";
        query.authenticationContext = context;
        KeychainResult result;
        EXPECT_EQ(Keychain::copyMatching(query, &result), entry.status);
        // The key must be present on success and absent for every other status, so a refusal can't
        // hand it out alongside an error code.
        EXPECT_EQ(static_cast<bool>(result.privateKey), entry.status == platform::errSecSuccess);
        // Requests pile up over the rounds, so the last one belongs to the lookup just made.
        const auto request = provider->requests().back();
        EXPECT_EQ(request.reason, "Pay with your fingerprint");
        EXPECT_EQ(request.fallbackTitle, "");
        EXPECT_EQ(request.cancelTitle, "Not now");
        EXPECT_EQ(request.policy, platform::LAPolicy::deviceOwnerAuthenticationWithBiometrics);
    }
    // Items without access control show no prompt.
    const auto prompts = provider->requests().size();
    ASSERT_EQ(Keychain::add(password("token", "value"), false, false, nullptr), platform::errSecSuccess);
    EXPECT_EQ(storedValue(passwordQuery("token")), "value");
    // Neither the add nor the read of an unprotected item has added a request.
    EXPECT_EQ(provider->requests().size(), prompts);
}

TEST_F(KeychainTest, KeyPairGeneration) {
    platform::PrivateKeyPtr privateKey;
    platform::PublicKeyPtr publicKey;
    ASSERT_EQ(Keychain::generateKeyPair(platform::KeychainKeyType::rsa, 1024, false, privateKey, publicKey),
              platform::errSecSuccess);
    EXPECT_EQ(privateKey->sizeInBits(), 1024u);
    EXPECT_EQ(*publicKey, *privateKey->publicKey());
    // Nothing is stored.
    std::vector<KeychainItem> items;
    // With nothing but the class set, the query would match any key, so a missing item here means
    // that neither half was stored.
    KeychainQuery any;
    any.itemClass = platform::KeychainItemClass::key;
    EXPECT_EQ(Keychain::backend()->find(any, items), platform::errSecItemNotFound);

    // The outputs still hold the pair from the first call. A refused size must also clear the
    // private key, so that a caller who overlooks the status isn't left with the old one.
    EXPECT_EQ(Keychain::generateKeyPair(platform::KeychainKeyType::rsa, 100, false, privateKey, publicKey),
              platform::errSecParam);
    EXPECT_FALSE(privateKey);
    // An EC request reports an unsupported operation, which callers can tell from the bad
    // parameter reported for a wrong RSA size.
    EXPECT_EQ(Keychain::generateKeyPair(platform::KeychainKeyType::ec, 256, true, privateKey, publicKey),
              platform::errSecUnimplemented);
}

}  // namespace
