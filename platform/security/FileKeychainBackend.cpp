/*
 * Stores keychain items as JSON files, turning each item into text with encode() and back with
 * decode(). A file's name comes from a hash of the item's identity, so add and replace go straight
 * to one path, while find and remove scan the folder and test each readable item against the
 * query. One mutex covers the check and the change in add, replace and remove; find takes no lock
 * and relies on files being replaced atomically. The helpers below those methods do not lock,
 * because the mutex is not recursive and some of them run with it held.
 */
#include "platform/security/FileKeychainBackend.h"

#include <openssl/evp.h>
#include <sys/stat.h>

#include <system_error>

#include "platform/foundation/Base64.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/Sandbox.h"

namespace platform {

namespace {

// decode() demands this exact format and version, so changing either makes the files already
// stored count as absent.
constexpr char kFormat[] = "TRQKeychainItem";
constexpr std::int64_t kVersion = 1;
constexpr char kExtension[] = ".item";

// Gives a file name of 64 lowercase hex digits, whatever length or characters the identity has.
// Each byte becomes two digits, high half first: 0xAF gives "af".
std::string hexSHA256(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
        return {};
    }
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 0x0f]);
    }
    return hex;
}

// Reads an enum stored as its number, accepting 0 to `last`. With `last` 1, a stored 1 is accepted
// and a 2 gives nothing, as does a missing key. `last` has to follow the enum when enumerators are
// added, or their items will not load.
template <class E>
std::optional<E> enumValue(const nlohmann::json& object, std::string_view key, std::int64_t last) {
    auto value = json::integer(object, key);
    if (!value || *value < 0 || *value > last) {
        return std::nullopt;
    }
    return static_cast<E>(*value);
}

// The file's JSON, or nothing when the item cannot be encoded.
std::optional<std::string> encode(const KeychainItem& item) {
    // Enums are written as their numeric values, so renumbering an enumerator would change the
    // meaning of files already stored.
    nlohmann::json object = {{"format", kFormat},
                             {"version", kVersion},
                             {"class", static_cast<std::int64_t>(item.itemClass)},
                             {"accessible", static_cast<std::int64_t>(item.accessibility)}};
    // Optional fields are written when set and otherwise left out, so an absent one adds no key to
    // the file.
    if (item.service)
        object["service"] = *item.service;
    if (item.account)
        object["account"] = *item.account;
    // The tag is raw bytes, which a JSON string cannot hold unless they are valid UTF-8, hence
    // Base64.
    if (item.applicationTag)
        object["tag"] = base64Encode(*item.applicationTag);
    if (item.label)
        object["label"] = *item.label;
    if (item.keyClass)
        object["keyClass"] = static_cast<std::int64_t>(*item.keyClass);
    if (item.keyType)
        object["keyType"] = static_cast<std::int64_t>(*item.keyType);
    if (item.accessControl) {
        object["accessControl"] = {{"accessible", static_cast<std::int64_t>(item.accessControl->accessibility)},
                                   {"flags", static_cast<std::uint64_t>(item.accessControl->flags)}};
    }
    // The payload goes under "data" for a password and under "key" for a key: PKCS#8 for a private
    // one, SubjectPublicKeyInfo otherwise. decode() chooses its parser by the same class fields,
    // so both sides must change together.
    if (item.itemClass == KeychainItemClass::genericPassword) {
        object["data"] = base64Encode(item.data);
    } else if (item.keyClass == KeychainKeyClass::privateKey) {
        if (!item.privateKey)
            return std::nullopt;
        Bytes der = item.privateKey->pkcs8DER();
        // An empty encoding means the key could not be exported; write() then reports errSecParam
        // and leaves any stored file alone.
        if (der.empty())
            return std::nullopt;
        object["key"] = base64Encode(der);
    } else {
        if (!item.publicKey)
            return std::nullopt;
        object["key"] = base64Encode(item.publicKey->subjectPublicKeyInfoDER());
    }
    return json::dump(object);
}

// The item a file holds, or nothing for anything else.
std::optional<KeychainItem> decode(const Bytes& contents) {
    auto object = json::parseObject(std::string_view(reinterpret_cast<const char*>(contents.data()), contents.size()));
    if (!object || json::string(*object, "format") != kFormat || json::integer(*object, "version") != kVersion) {
        return std::nullopt;
    }
    KeychainItem item;
    auto itemClass = enumValue<KeychainItemClass>(*object, "class", 1);
    auto accessible = enumValue<KeychainAccessibility>(*object, "accessible", 3);
    if (!itemClass || !accessible)
        return std::nullopt;
    item.itemClass = *itemClass;
    item.accessibility = *accessible;
    item.service = json::string(*object, "service");
    item.account = json::string(*object, "account");
    item.label = json::string(*object, "label");
    if (auto tag = json::string(*object, "tag")) {
        item.applicationTag = base64Decode(*tag);
        if (!item.applicationTag)
            return std::nullopt;
    }
    // Looking for the key first separates absent from invalid: a missing key class is left unset,
    // while an out-of-range one rejects the file.
    if (json::find(*object, "keyClass")) {
        item.keyClass = enumValue<KeychainKeyClass>(*object, "keyClass", 1);
        if (!item.keyClass)
            return std::nullopt;
    }
    if (json::find(*object, "keyType")) {
        item.keyType = enumValue<KeychainKeyType>(*object, "keyType", 1);
        if (!item.keyType)
            return std::nullopt;
    }
    if (const auto* control = json::object(*object, "accessControl")) {
        auto controlAccessible = enumValue<KeychainAccessibility>(*control, "accessible", 3);
        auto flags = json::integer(*control, "flags");
        // Accepts no flags or biometryAny alone. Other values reject the whole item, so it is not
        // loaded under access rules this code does not know.
        if (!controlAccessible || !flags ||
            (*flags != 0 && *flags != static_cast<std::int64_t>(KeychainAccessControlFlags::biometryAny))) {
            return std::nullopt;
        }
        item.accessControl = KeychainAccessControl{*controlAccessible, static_cast<KeychainAccessControlFlags>(*flags)};
    }
    if (item.itemClass == KeychainItemClass::genericPassword) {
        auto data = json::string(*object, "data");
        auto bytes = data ? base64Decode(*data) : std::nullopt;
        if (!bytes)
            return std::nullopt;
        item.data = std::move(*bytes);
        return item;
    }
    auto key = json::string(*object, "key");
    auto der = key ? base64Decode(*key) : std::nullopt;
    // Without a key class there is no telling which of the two DER parsers applies.
    if (!der || !item.keyClass)
        return std::nullopt;
    if (*item.keyClass == KeychainKeyClass::privateKey) {
        item.privateKey = PrivateKey::fromPKCS8DER(*der);
        if (!item.privateKey)
            return std::nullopt;
    } else {
        item.publicKey = PublicKey::fromSubjectPublicKeyInfoDER(*der);
        if (!item.publicKey)
            return std::nullopt;
    }
    return item;
}

// A file that cannot be read and one that does not decode give the same empty answer, which add,
// replace and matching all treat as no item.
std::optional<KeychainItem> readItem(const std::filesystem::path& path) {
    auto contents = readFile(path);
    return contents ? decode(*contents) : std::nullopt;
}

}  // namespace

std::filesystem::path FileKeychainBackend::folder() const {
    // The default folder is worked out on each call, not stored, which is how a changed sandbox
    // root takes effect.
    std::filesystem::path folder = folder_ ? *folder_ : Sandbox::library() / "Keychains";
    std::error_code error;
    // create_directories returns true when it made a directory, so the mode is set on creation and
    // an existing folder keeps the one it has.
    if (std::filesystem::create_directories(folder, error)) {
        ::chmod(folder.c_str(), 0700);
    }
    return folder;
}

// Depends on the identity alone: two items that differ just in data or label share a path, which
// lets add() detect a duplicate with one read.
std::filesystem::path FileKeychainBackend::pathForItem(const KeychainItem& item) const {
    return folder() / (hexSHA256(keychainItemIdentity(item)) + kExtension);
}

OSStatus FileKeychainBackend::write(const KeychainItem& item) const {
    auto text = encode(item);
    if (!text) {
        return errSecParam;
    }
    return writeFileAtomically(pathForItem(item), *text) ? errSecSuccess : errSecIO;
}

OSStatus FileKeychainBackend::add(const KeychainItem& item) {
    // Held across the check and the write; otherwise two adds of one identity could both find
    // nothing and both report success.
    std::lock_guard lock(writeMutex_);
    if (readItem(pathForItem(item))) {
        return errSecDuplicateItem;
    }
    return write(item);
}

OSStatus FileKeychainBackend::replace(const KeychainItem& item) {
    // Keeps a remove() in this process from deleting the item between the check and the write,
    // which would bring it back.
    std::lock_guard lock(writeMutex_);
    if (!readItem(pathForItem(item))) {
        return errSecItemNotFound;
    }
    return write(item);
}

// Reads and decodes each item file in the folder, so the cost grows with the number of stored
// items. Results come in directory order, which is unspecified. Takes no lock, since remove()
// calls it while holding the mutex.
std::vector<std::pair<std::filesystem::path, KeychainItem>> FileKeychainBackend::matching(
    const KeychainQuery& query) const {
    std::vector<std::pair<std::filesystem::path, KeychainItem>> found;
    std::error_code error;
    // With the error_code overloads, a folder that cannot be opened or advanced through ends the
    // scan with what was found so far instead of throwing.
    for (std::filesystem::directory_iterator entry(folder(), error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry->path().extension() != kExtension) {
            continue;
        }
        auto item = readItem(entry->path());
        if (item && query.matches(*item)) {
            found.emplace_back(entry->path(), std::move(*item));
        }
    }
    return found;
}

// Runs without the mutex: a file removed between listing and reading just yields no item. The
// output is cleared first, so earlier contents never mix with the matches.
OSStatus FileKeychainBackend::find(const KeychainQuery& query, std::vector<KeychainItem>& items) {
    items.clear();
    for (auto& [path, item] : matching(query)) {
        items.push_back(std::move(item));
    }
    return items.empty() ? errSecItemNotFound : errSecSuccess;
}

OSStatus FileKeychainBackend::remove(const KeychainQuery& query) {
    // Covers both the scan and the deletions, so an add or replace in this process cannot slip a
    // new item under a path about to be deleted.
    std::lock_guard lock(writeMutex_);
    const auto found = matching(query);
    if (found.empty()) {
        return errSecItemNotFound;
    }
    for (const auto& entry : found) {
        // Stops at the first file that cannot be deleted; the ones deleted before it stay deleted.
        if (!removeFile(entry.first)) {
            return errSecIO;
        }
    }
    return errSecSuccess;
}

}  // namespace platform
