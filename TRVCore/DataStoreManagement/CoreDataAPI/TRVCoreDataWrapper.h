// The Core Data stack behind the record API: finds the model by name, places
// the store file under the app's Library folder, copies a seed store on
// first use, chooses migration options and the journal mode, opens the
// store and hands out one private-queue context.
//
// Store files of an SQLite stack with model M: Library/M/M.CDBStore, with
// SQLite's side files beside it; the seed is the resource M of type
// "CDBStore" in the main bundle.
//
// Bundles: on this platform the host's main bundle is the library's
// resource bundle (platform::Bundle::libraryBundle()). A bundle identifier
// names the main bundle or one of its nested bundles by the
// "CFBundleIdentifier" of its info dictionary.
//
// Failures never end the process:
//  - no model: every call that needs it answers nothing and gives a
//    ModelNotFound error (the model is looked for again on the next call);
//  - a store that cannot be opened (a damaged file, a migration that
//    fails) is moved aside next to where it was (".damaged-<UUID>" added to
//    each file's name) and a fresh, empty store is started; the error,
//    with the new place under kTRVMovedAsideStorePathKey, goes to the
//    caller whose call opened the store, to storeError() and to the log
//    hook.
//
// Thread-safety: every member may be called from any thread; the lazy
// creation of model, coordinator and context is done under one lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/data/ManagedObjectContext.h"
#include "platform/data/ManagedObjectModel.h"
#include "platform/data/PersistentStoreCoordinator.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Guarded.h"

namespace platform {
class Bundle;
}

// Store kinds (`store`).
inline constexpr std::int32_t kTRVCoreDataStoreSQLite = 0;
inline constexpr std::int32_t kTRVCoreDataStoreInMemory = 1;

// The model name `init` uses when the main bundle has no display name.
inline constexpr const char* kTRVCoreDataDefaultModelName = "defaultSQlite";
inline constexpr const char* kTRVCoreDataStoreExtension = "CDBStore";
// User-info key of a store-opening error: where the unusable store went.
inline constexpr const char* kTRVMovedAsideStorePathKey = "movedAsideStorePath";

class TRVCoreDataWrapper {
public:
    // An SQLite stack named after the main bundle's "CFBundleDisplayName"
    // (characters that cannot stand in a file name replaced by "_"), or
    // kTRVCoreDataDefaultModelName.
    TRVCoreDataWrapper();
    // A stack of the given kind; nothing is opened yet.
    TRVCoreDataWrapper(std::int32_t store, std::string modelName, std::optional<std::string> bundleIdentifier);

    static std::shared_ptr<TRVCoreDataWrapper> initSQLiteStoreWithModelName(std::string modelName);
    static std::shared_ptr<TRVCoreDataWrapper> initSQLiteStoreWithModelName(
        std::string modelName, std::optional<std::string> bundleIdentifier);
    static std::shared_ptr<TRVCoreDataWrapper> initInMemoryStoreWithModelName(std::string modelName);
    static std::shared_ptr<TRVCoreDataWrapper> initInMemoryStoreWithModelName(
        std::string modelName, std::optional<std::string> bundleIdentifier);

    TRVCoreDataWrapper(const TRVCoreDataWrapper&) = delete;
    TRVCoreDataWrapper& operator=(const TRVCoreDataWrapper&) = delete;
    ~TRVCoreDataWrapper();

    // The context, made with the coordinator on first call. Nothing when
    // there is no model or no store could be opened; `error` receives the
    // reason, and also the error of a store that was moved aside when this
    // call opened the store.
    std::shared_ptr<platform::data::ManagedObjectContext> managedObjectContext(platform::ErrorPtr* error = nullptr);
    // The model, loaded on first call (see getModelURLFromBundle); nothing
    // with a ModelNotFound error when no bundle has it.
    std::shared_ptr<const platform::data::ManagedObjectModel> managedObjectModel(platform::ErrorPtr* error = nullptr);
    // The path of the resource M of type "momd" in `bundle`, else of type
    // "mom", else nothing.
    std::optional<std::filesystem::path> getModelURLFromBundle(const platform::Bundle& bundle) const;
    // The coordinator with the store added, made on first call; as
    // managedObjectContext() on failure.
    std::shared_ptr<platform::data::PersistentStoreCoordinator> persistentStoreCoordinator(
        platform::ErrorPtr* error = nullptr);

    // SQLite kind: the metadata of the store file (nothing, with the error,
    // when there is no readable store). In-memory kind: nothing, `error`
    // untouched.
    std::optional<nlohmann::json> sourceMetadata(platform::ErrorPtr* error);
    // True when the store file has metadata the model is not compatible
    // with; false without metadata or without a model.
    bool isMigrationNeeded();

    // Library/M/M.CDBStore (the folder is made when missing).
    std::filesystem::path getStoreURL();
    std::filesystem::path applicationLibraryDirectory() const;
    // Library/M, made (with its parents) when nothing or no folder is
    // there; a failure to make it is ignored.
    std::filesystem::path dbFolderPath();

    // Closes the store, drops context, model and coordinator, and removes
    // the whole store folder. True when the folder was removed; the
    // removal's error goes to `error` otherwise. The next use builds a
    // fresh stack (copying the seed again).
    bool reset(platform::ErrorPtr* error);

    // Closes the store and drops context and coordinator, keeping the
    // files; the next use opens the store again. Objects fetched before
    // fail their later saves.
    void closeStore();

    // The error met when the store was last opened (a store moved aside, a
    // fresh store that could not be made); null when it opened cleanly.
    platform::ErrorPtr storeError() const;

    std::int32_t store() const;
    void setStore(std::int32_t store);
    std::string modelName() const;
    void setModelName(std::string modelName);
    std::optional<std::string> bundleIdentifier() const;
    void setBundleIdentifier(std::optional<std::string> bundleIdentifier);
    std::shared_ptr<platform::Bundle> providedBundle() const;
    void setProvidedBundle(std::shared_ptr<platform::Bundle> bundle);

    // The main bundle, and the bundle with an identifier (see above).
    static std::shared_ptr<platform::Bundle> mainBundle();
    static std::shared_ptr<platform::Bundle> bundleWithIdentifier(std::string_view identifier);

    // Until the library's logger is wired in, storage errors that are not
    // handed to a caller (a store moved aside, a failed save, fetch or
    // count, a missing model) are given to this hook; none by default.
    // Any thread; the hook runs on the thread that met the error.
    static void setErrorLogHook(std::function<void(const platform::Error&)> hook);
    static void logError(const platform::Error& error);

private:
    // Runs `work` under the lock, then hands the errors it met to the log
    // hook with the lock released, so a hook may use the stack.
    template <typename Work>
    auto withLockThenLog(Work&& work) {
        std::vector<platform::ErrorPtr> toLog;
        auto result = [&] {
            std::lock_guard lock(mutex_);
            auto value = work();
            toLog.swap(unlogged_);
            return value;
        }();
        for (const auto& error : toLog) {
            logError(*error);
        }
        return result;
    }

    std::shared_ptr<const platform::data::ManagedObjectModel> modelLocked(platform::ErrorPtr* error);
    std::shared_ptr<platform::data::PersistentStoreCoordinator> coordinatorLocked(platform::ErrorPtr* error);
    std::filesystem::path folderLocked() const;
    std::filesystem::path storeURLLocked();
    bool migrationNeededLocked();

    // Guards the fields up to unlogged_. The creation of the stack holds it
    // throughout, so the kind, model name and bundle identifier it reads
    // cannot change under it.
    mutable std::mutex mutex_;
    std::int32_t store_;
    std::string modelName_;
    std::optional<std::string> bundleIdentifier_;
    std::shared_ptr<const platform::data::ManagedObjectModel> model_;
    std::shared_ptr<platform::data::PersistentStoreCoordinator> coordinator_;
    std::shared_ptr<platform::data::ManagedObjectContext> context_;
    platform::ErrorPtr storeError_;
    bool modelErrorLogged_ = false;
    std::vector<platform::ErrorPtr> unlogged_;
    // Kept for the caller; the stack does not read it.
    platform::Guarded<std::shared_ptr<platform::Bundle>> providedBundle_;
};
