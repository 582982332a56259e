/*
 * Opens an object store in three cached stages, each built on the one before: the model from a
 * bundle, the coordinator with its store, and the context. Asking for a later stage makes the
 * earlier ones, and a stage that fails stays empty, so the next call tries again. The SQLite file
 * has a folder of its own under the library directory, may start as a copy of a bundled file, and
 * is moved aside when it cannot be opened. closeStore() drops the coordinator and context but
 * keeps the files; reset() drops the model too and deletes the folder.
 */
#include "TRVCore/DataStoreManagement/CoreDataAPI/TRVCoreDataWrapper.h"

#include <system_error>

#include "platform/data/MigrationManager.h"
#include "platform/data/ObjectStoreError.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UUID.h"

namespace {

using platform::data::JournalMode;
using platform::data::PersistentStoreCoordinator;
using platform::data::StoreOptions;
using platform::data::StoreType;

constexpr const char* kSideFileSuffixes[] = {"-wal", "-shm", "-journal"};

// A function-local static is made on first use, so the hook can be set or called during the
// start-up of other static objects.
std::mutex& hookMutex() {
    static std::mutex mutex;
    return mutex;
}

std::function<void(const platform::Error&)>& hook() {
    static std::function<void(const platform::Error&)> instance;
    return instance;
}

// Makes a display name usable as one path component: "A/B" becomes "A_B". Empty, "." and ".."
// would make the store's folder the library directory itself or its parent, and reset() deletes
// that folder whole, so they give way to the default name.
std::string fileSafeName(std::string name) {
    for (auto& c : name) {
        if (c == '/' || c == '\0') {
            c = '_';
        }
    }
    if (name.empty() || name == "." || name == "..") {
        return kTRVCoreDataDefaultModelName;
    }
    return name;
}

// Moves the store file and its side files to "<file>.damaged-<UUID>";
// answers the new place of the store file. A file that cannot be moved is
// removed, so a fresh store can start.
std::filesystem::path moveAside(const std::filesystem::path& url) {
    const auto aside = std::filesystem::path(url.string() + ".damaged-" + platform::UUID::random().uuidString());
    std::error_code ec;
    std::filesystem::rename(url, aside, ec);
    if (ec) {
        std::filesystem::remove(url, ec);
    }
    // The side files follow the store under the same new stem, so "X-wal" becomes
    // "X.damaged-<UUID>-wal" and SQLite still finds the log beside its database. Left behind, they
    // would sit next to the fresh store, to which they do not belong.
    for (const char* suffix : kSideFileSuffixes) {
        const std::filesystem::path side = url.string() + suffix;
        if (std::filesystem::exists(side, ec)) {
            std::filesystem::rename(side, aside.string() + suffix, ec);
            if (ec) {
                std::filesystem::remove(side, ec);
            }
        }
    }
    return aside;
}

// The store's folder, made when missing; owner-only like every folder the
// library makes, also when it was made before.
void ensureStoreFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        std::filesystem::create_directories(folder, ec);
    }
    // By default this replaces the whole mode, so a folder that was open to the group or others
    // ends as 0700.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ec);
}

std::optional<std::filesystem::path> modelURLIn(const platform::Bundle& bundle, const std::string& name) {
    // A versioned model folder (momd) wins over a single compiled model (mom) of the same name.
    if (auto path = bundle.pathForResource(name, "momd")) {
        return path;
    }
    return bundle.pathForResource(name, "mom");
}

// Errors are shared as const, so the path goes into a new error with the old domain, code and user
// info. Without an error to start from, the result is a general StoreOpenFailed.
platform::ErrorPtr withMovedAsidePath(const platform::ErrorPtr& error, const std::filesystem::path& aside) {
    auto info = error ? error->userInfo() : nlohmann::json::object();
    // A string key on a JSON array or scalar makes operator[] throw, so user info that is not an
    // object is replaced.
    if (!info.is_object()) {
        info = nlohmann::json::object();
    }
    info[kTRVMovedAsideStorePathKey] = aside.string();
    if (!error) {
        info[platform::Error::kLocalizedDescriptionKey] = "The store could not be opened";
    }
    return std::make_shared<const platform::Error>(
        error ? error->domain() : platform::data::kObjectStoreErrorDomain,
        error ? error->code() : static_cast<std::int64_t>(platform::data::ObjectStoreErrorCode::StoreOpenFailed), info);
}

}  // namespace

TRVCoreDataWrapper::TRVCoreDataWrapper() : store_(kTRVCoreDataStoreSQLite) {
    std::string name = kTRVCoreDataDefaultModelName;
    if (auto bundle = mainBundle()) {
        if (auto display = platform::json::string(bundle->infoDictionary(), "CFBundleDisplayName")) {
            name = fileSafeName(*display);
        }
    }
    modelName_ = name;
}

TRVCoreDataWrapper::TRVCoreDataWrapper(std::int32_t store, std::string modelName,
                                       std::optional<std::string> bundleIdentifier)
    : store_(store), modelName_(std::move(modelName)), bundleIdentifier_(std::move(bundleIdentifier)) {}

TRVCoreDataWrapper::~TRVCoreDataWrapper() = default;

std::shared_ptr<TRVCoreDataWrapper> TRVCoreDataWrapper::initSQLiteStoreWithModelName(std::string modelName) {
    return initSQLiteStoreWithModelName(std::move(modelName), std::nullopt);
}

std::shared_ptr<TRVCoreDataWrapper> TRVCoreDataWrapper::initSQLiteStoreWithModelName(
    std::string modelName, std::optional<std::string> bundleIdentifier) {
    return std::make_shared<TRVCoreDataWrapper>(kTRVCoreDataStoreSQLite, std::move(modelName),
                                                std::move(bundleIdentifier));
}

std::shared_ptr<TRVCoreDataWrapper> TRVCoreDataWrapper::initInMemoryStoreWithModelName(std::string modelName) {
    return initInMemoryStoreWithModelName(std::move(modelName), std::nullopt);
}

std::shared_ptr<TRVCoreDataWrapper> TRVCoreDataWrapper::initInMemoryStoreWithModelName(
    std::string modelName, std::optional<std::string> bundleIdentifier) {
    return std::make_shared<TRVCoreDataWrapper>(kTRVCoreDataStoreInMemory, std::move(modelName),
                                                std::move(bundleIdentifier));
}

std::shared_ptr<platform::Bundle> TRVCoreDataWrapper::mainBundle() { return platform::Bundle::libraryBundle(); }

// Tries the library's own bundle first, then the ".bundle" folders directly inside it; deeper ones
// are not searched. Null when nothing matches.
std::shared_ptr<platform::Bundle> TRVCoreDataWrapper::bundleWithIdentifier(std::string_view identifier) {
    auto main = mainBundle();
    if (!main) {
        return nullptr;
    }
    const auto matches = [identifier](const platform::Bundle& bundle) {
        // A bundle without an identifier yields an empty optional, which is unequal to every
        // string, even an empty one.
        return platform::json::string(bundle.infoDictionary(), "CFBundleIdentifier") == identifier;
    };
    if (matches(*main)) {
        return main;
    }
    std::error_code ec;
    // The error_code forms keep this from throwing: a folder that cannot be read skips the loop,
    // and a failed step ends it.
    for (std::filesystem::directory_iterator it(main->path(), ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() == ".bundle" && it->is_directory(ec)) {
            auto nested = main->nestedBundle(it->path().filename().string());
            if (nested && matches(*nested)) {
                return nested;
            }
        }
    }
    return nullptr;
}

void TRVCoreDataWrapper::setErrorLogHook(std::function<void(const platform::Error&)> newHook) {
    std::lock_guard lock(hookMutex());
    hook() = std::move(newHook);
}

void TRVCoreDataWrapper::logError(const platform::Error& error) {
    std::function<void(const platform::Error&)> current;
    {
        // The hook is copied under the lock and called outside it, so a hook may itself call
        // setErrorLogHook() without deadlocking on this non-recursive mutex.
        std::lock_guard lock(hookMutex());
        current = hook();
    }
    if (current) {
        current(error);
    }
}

std::optional<std::filesystem::path> TRVCoreDataWrapper::getModelURLFromBundle(const platform::Bundle& bundle) const {
    return modelURLIn(bundle, modelName());
}

std::shared_ptr<const platform::data::ManagedObjectModel> TRVCoreDataWrapper::managedObjectModel(
    platform::ErrorPtr* error) {
    return withLockThenLog([&] { return modelLocked(error); });
}

// Looks in the library's bundle, then in the one named by bundleIdentifier_. Only a loaded model
// is cached; after a failure the next call searches again.
std::shared_ptr<const platform::data::ManagedObjectModel> TRVCoreDataWrapper::modelLocked(platform::ErrorPtr* error) {
    if (model_) {
        return model_;
    }
    std::optional<std::filesystem::path> url;
    if (auto main = mainBundle()) {
        url = modelURLIn(*main, modelName_);
    }
    if (!url && bundleIdentifier_) {
        if (auto identified = bundleWithIdentifier(*bundleIdentifier_)) {
            url = modelURLIn(*identified, modelName_);
        }
    }
    platform::ErrorPtr failure;
    if (url) {
        model_ = platform::data::ManagedObjectModel::loadFromPath(*url, &failure);
    } else {
        failure = platform::data::makeObjectStoreError(platform::data::ObjectStoreErrorCode::ModelNotFound,
                                                       "No model named " + modelName_ + " in the bundles");
    }
    if (!model_) {
        // Every retry would report the same missing model, so only the first failure is queued for
        // the log until reset() clears the flag. The caller's error is still set each time.
        if (!modelErrorLogged_ && failure) {
            modelErrorLogged_ = true;
            unlogged_.push_back(failure);
        }
        platform::data::setError(error, failure);
    }
    return model_;
}

std::shared_ptr<platform::data::PersistentStoreCoordinator> TRVCoreDataWrapper::persistentStoreCoordinator(
    platform::ErrorPtr* error) {
    return withLockThenLog([&] { return coordinatorLocked(error); });
}

// Caches the coordinator only once its store has been added. A SQLite store gets two tries: the
// existing file, then a fresh one after the first was moved aside. If the second works, the caller
// receives a coordinator and the first failure's error together, and that error carries the
// moved-aside path.
std::shared_ptr<platform::data::PersistentStoreCoordinator> TRVCoreDataWrapper::coordinatorLocked(
    platform::ErrorPtr* error) {
    if (coordinator_) {
        return coordinator_;
    }
    auto model = modelLocked(error);
    if (!model) {
        return nullptr;
    }
    auto coordinator = std::make_shared<PersistentStoreCoordinator>(model);
    platform::ErrorPtr failure;
    if (store_ == kTRVCoreDataStoreInMemory) {
        if (!coordinator->addPersistentStore(StoreType::InMemory, std::nullopt, {}, &failure)) {
            storeError_ = failure;
            unlogged_.push_back(failure);
            platform::data::setError(error, failure);
            return nullptr;
        }
        coordinator_ = coordinator;
        return coordinator_;
    }
    // Asked before anything is copied: a store that needs migrating is
    // opened without the write-ahead log.
    StoreOptions options;
    options.migratePersistentStoresAutomatically = true;
    options.inferMappingModelAutomatically = true;
    // A file that is missing or whose metadata cannot be read counts as needing no migration and
    // so gets WAL.
    options.journalMode = migrationNeededLocked() ? JournalMode::Delete : JournalMode::WAL;
    const auto url = storeURLLocked();
    std::error_code ec;
    // The bundled file is only a starting point: it is copied when no store exists yet, so stored
    // data is not overwritten.
    if (!std::filesystem::exists(url, ec)) {
        if (auto main = mainBundle()) {
            if (auto seed = main->pathForResource(modelName_, kTRVCoreDataStoreExtension)) {
                std::filesystem::copy_file(*seed, url, ec);  // a failed copy leaves an empty store to be made
            }
        }
    }
    storeError_.reset();
    if (!coordinator->addPersistentStore(StoreType::SQLite, url, options, &failure)) {
        storeError_ = withMovedAsidePath(failure, moveAside(url));
        unlogged_.push_back(storeError_);
        platform::data::setError(error, storeError_);
        // The second try starts over with a new coordinator. The bundled file is not copied again,
        // so the fresh store starts empty, and with nothing to migrate it can use WAL.
        coordinator = std::make_shared<PersistentStoreCoordinator>(model);
        options.journalMode = JournalMode::WAL;
        platform::ErrorPtr second;
        if (!coordinator->addPersistentStore(StoreType::SQLite, url, options, &second)) {
            storeError_ = second;
            unlogged_.push_back(second);
            platform::data::setError(error, second);
            return nullptr;
        }
    }
    coordinator_ = coordinator;
    return coordinator_;
}

std::shared_ptr<platform::data::ManagedObjectContext> TRVCoreDataWrapper::managedObjectContext(
    platform::ErrorPtr* error) {
    return withLockThenLog([&] {
        // A failed coordinator leaves context_ empty, so the next call tries to open the store
        // again.
        if (!context_) {
            if (auto coordinator = coordinatorLocked(error)) {
                context_ = platform::data::ManagedObjectContext::makePrivateQueueContext(coordinator);
            }
        }
        return context_;
    });
}

std::optional<nlohmann::json> TRVCoreDataWrapper::sourceMetadata(platform::ErrorPtr* error) {
    std::filesystem::path url;
    {
        // The lock covers only the choice of path; the file is read after it is released. An
        // in-memory store has no file and gives nothing, without setting an error.
        std::lock_guard lock(mutex_);
        if (store_ == kTRVCoreDataStoreInMemory) {
            return std::nullopt;
        }
        url = storeURLLocked();
    }
    return PersistentStoreCoordinator::metadataForPersistentStore(StoreType::SQLite, url, error);
}

bool TRVCoreDataWrapper::isMigrationNeeded() {
    return withLockThenLog([&] { return migrationNeededLocked(); });
}

// True only when the file's metadata was read, the model was found and the two do not fit. Each
// other case answers false, so false does not prove that a usable store exists.
bool TRVCoreDataWrapper::migrationNeededLocked() {
    if (store_ == kTRVCoreDataStoreInMemory) {
        return false;
    }
    auto metadata =
        PersistentStoreCoordinator::metadataForPersistentStore(StoreType::SQLite, storeURLLocked(), nullptr);
    if (!metadata) {
        return false;
    }
    auto model = modelLocked(nullptr);
    return model && !model->isConfigurationCompatibleWithStoreMetadata(*metadata);
}

std::filesystem::path TRVCoreDataWrapper::applicationLibraryDirectory() const { return platform::Sandbox::library(); }

std::filesystem::path TRVCoreDataWrapper::folderLocked() const { return platform::Sandbox::library() / modelName_; }

std::filesystem::path TRVCoreDataWrapper::dbFolderPath() {
    std::lock_guard lock(mutex_);
    const auto folder = folderLocked();
    ensureStoreFolder(folder);
    return folder;
}

// The model name serves twice: "Wallet" gives the folder "Wallet" and in it "Wallet." plus the
// store extension. Asking for the path also creates the folder.
std::filesystem::path TRVCoreDataWrapper::storeURLLocked() {
    const auto folder = folderLocked();
    ensureStoreFolder(folder);
    return folder / (modelName_ + "." + kTRVCoreDataStoreExtension);
}

std::filesystem::path TRVCoreDataWrapper::getStoreURL() {
    std::lock_guard lock(mutex_);
    return storeURLLocked();
}

// Takes the store off its coordinator before the files go, so that they are not deleted under an
// open store. The cached objects are dropped first, so they are gone even when the removal fails
// and this returns false. Stores moved aside earlier lie in the same folder and are deleted with
// it.
bool TRVCoreDataWrapper::reset(platform::ErrorPtr* error) {
    std::lock_guard lock(mutex_);
    if (coordinator_) {
        coordinator_->removePersistentStore();
    }
    context_.reset();
    coordinator_.reset();
    model_.reset();
    storeError_.reset();
    modelErrorLogged_ = false;
    // folderLocked() only builds the path. dbFolderPath() would create a missing folder, and the
    // "not found" case below could not occur.
    const auto folder = folderLocked();
    std::error_code ec;
    const auto removed = std::filesystem::remove_all(folder, ec);
    if (ec || removed == 0) {
        platform::data::setError(error,
                                 platform::data::makeObjectStoreError(
                                     platform::data::ObjectStoreErrorCode::StoreIOFailed,
                                     "Cannot remove " + folder.string() + (ec ? ": " + ec.message() : ": not found")));
        return false;
    }
    return true;
}

// Keeps the files, the model and storeError_; the next request for a coordinator or context opens
// the store again.
void TRVCoreDataWrapper::closeStore() {
    std::lock_guard lock(mutex_);
    if (coordinator_) {
        coordinator_->removePersistentStore();
    }
    context_.reset();
    coordinator_.reset();
}

// Can be set while the store is open: after a successful second try it still holds the first
// failure, with the moved-aside path.
platform::ErrorPtr TRVCoreDataWrapper::storeError() const {
    std::lock_guard lock(mutex_);
    return storeError_;
}

std::int32_t TRVCoreDataWrapper::store() const {
    std::lock_guard lock(mutex_);
    return store_;
}

void TRVCoreDataWrapper::setStore(std::int32_t store) {
    std::lock_guard lock(mutex_);
    store_ = store;
}

std::string TRVCoreDataWrapper::modelName() const {
    std::lock_guard lock(mutex_);
    return modelName_;
}

// A model or coordinator already cached stays in use, while paths built from here on follow the
// new name.
void TRVCoreDataWrapper::setModelName(std::string modelName) {
    std::lock_guard lock(mutex_);
    modelName_ = std::move(modelName);
}

std::optional<std::string> TRVCoreDataWrapper::bundleIdentifier() const {
    std::lock_guard lock(mutex_);
    return bundleIdentifier_;
}

void TRVCoreDataWrapper::setBundleIdentifier(std::optional<std::string> bundleIdentifier) {
    std::lock_guard lock(mutex_);
    bundleIdentifier_ = std::move(bundleIdentifier);
}

std::shared_ptr<platform::Bundle> TRVCoreDataWrapper::providedBundle() const { return providedBundle_.get(); }

void TRVCoreDataWrapper::setProvidedBundle(std::shared_ptr<platform::Bundle> bundle) {
    providedBundle_.set(std::move(bundle));
}
