// Migrates an SQLite store step by step through the model versions of the
// main bundle (see TRVCoreDataWrapper) until it fits a target model. Each
// step looks for an explicit mapping model (a ".cdm" file of the bundle)
// from the store's current version to some version of the bundle, migrates
// the store into a new file next to it, swaps that file in (the old store
// goes to the sandbox's tmp folder) and starts over.
//
// A failed step stops the migration: the store file that step started from
// stays in its place, and a half-written destination file is removed.
//
// Thread-safety: one migration at a time per manager; the delegate is held
// weakly and may be set from any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TRVCore/DataStoreManagement/CoreDataAPI/TRVStorageMigrationDelegate.h"
#include "platform/data/ManagedObjectModel.h"
#include "platform/data/MappingModel.h"
#include "platform/data/MigrationManager.h"
#include "platform/data/PersistentStoreCoordinator.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Guarded.h"

inline constexpr const char* kTRVMigrationManagerErrorDomain = "TRVMigrationManager";
inline constexpr std::int64_t kTRVMigrationManagerErrorCode = 8001;
inline constexpr const char* kTRVMigrationNoModelsFound = "No models found!";
inline constexpr const char* kTRVMigrationNoMappingModelFound = "No mapping model found in bundle";

class TRVMigrationManager {
public:
    TRVMigrationManager() = default;
    TRVMigrationManager(const TRVMigrationManager&) = delete;
    TRVMigrationManager& operator=(const TRVMigrationManager&) = delete;

    // Null once the delegate has gone away.
    std::shared_ptr<TRVStorageMigrationDelegate> delegate() const;
    void setDelegate(std::weak_ptr<TRVStorageMigrationDelegate> delegate);

    // Migrates the store at `sourceStoreURL` until it fits `finalModel`.
    // True when it fits at the end (also at once, which clears `error`);
    // false when a step failed, with the step's error: no readable store,
    // error 8001 (no model versions, no mapping model leading on), or the
    // migration's or the swap's error.
    bool progressivelyMigrateURL(const std::filesystem::path& sourceStoreURL, platform::data::StoreType type,
                                 const std::shared_ptr<const platform::data::ManagedObjectModel>& finalModel,
                                 platform::ErrorPtr* error);

    // The first model version of the main bundle the metadata fits, or null.
    std::shared_ptr<const platform::data::ManagedObjectModel> sourceModelForSourceMetadata(
        const nlohmann::json& sourceMetadata);

    // Every model version path of the main bundle: the versions inside each
    // ".momd" folder, then the top-level ".mom" files.
    std::vector<std::filesystem::path> modelPaths();

    // The first model version (in modelPaths() order, other than the source
    // itself) that the bundle has an explicit mapping model to from
    // `sourceModel`, with that mapping and the version's name. False with
    // error 8001 "No models found!" or "No mapping model found in bundle".
    bool getDestinationModel(std::shared_ptr<const platform::data::ManagedObjectModel>* destinationModel,
                             std::shared_ptr<const platform::data::MappingModel>* mappingModel, std::string* modelName,
                             const std::shared_ptr<const platform::data::ManagedObjectModel>& sourceModel,
                             platform::ErrorPtr* error);

    // The store path without its extension, ".", the model name, ".", the
    // extension: TRQMerchantDB.CDBStore and V2 give TRQMerchantDB.V2.CDBStore.
    std::filesystem::path destinationStoreURLWithSourceStoreURL(const std::filesystem::path& sourceStoreURL,
                                                                const std::string& modelName);

    // Moves the store (with SQLite's side files) to tmp/<UUID> and the
    // migrated file into its place. True on success; when the second move
    // fails the store is moved back and false is answered with the error.
    bool backupSourceStoreAtURL(const std::filesystem::path& sourceStoreURL,
                                const std::filesystem::path& destinationStoreURL, platform::ErrorPtr* error);

    // Forwards the progress of `migrationManager` to the delegate for the
    // key path "migrationProgress"; other key paths are ignored.
    void observeValueForKeyPath(const std::string& keyPath, const platform::data::MigrationManager& migrationManager);

private:
    bool migrate(const std::filesystem::path& sourceStoreURL, platform::data::StoreType type,
                 const std::shared_ptr<const platform::data::ManagedObjectModel>& finalModel, platform::ErrorPtr* error,
                 std::size_t stepsLeft);

    platform::Guarded<std::weak_ptr<TRVStorageMigrationDelegate>> delegate_;
};
