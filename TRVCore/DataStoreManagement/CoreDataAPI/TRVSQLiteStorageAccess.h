// The record API over an SQLite stack (a store file under Library), with
// the entry to the progressive migration of TRVMigrationManager.
// Thread-safety: as TRVStorageAccess.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TRVCore/DataStoreManagement/CoreDataAPI/TRVStorageAccess.h"
#include "TRVCore/DataStoreManagement/CoreDataAPI/TRVStorageMigrationDelegate.h"

class TRVSQLiteStorageAccess : public TRVStorageAccess {
public:
    // initWithModelName: and initWithModelName:fromBundle: (a bundle
    // identifier). The entity is set later, by the storage manager or the
    // setter.
    explicit TRVSQLiteStorageAccess(const std::string& modelName);
    TRVSQLiteStorageAccess(const std::string& modelName, std::optional<std::string> bundleIdentifier);
    // An access object over an existing stack.
    explicit TRVSQLiteStorageAccess(std::shared_ptr<TRVCoreDataWrapper> coreDataStack);

    std::shared_ptr<TRVStorageAccess> accessForEntity(const std::string& entityName) const override;

    // The stack's answer.
    bool isMigrationNeeded();

    // Migrates the store file through the main bundle's model versions to
    // the stack's model (see TRVMigrationManager). The stack's store is
    // closed first, so the next record call opens the migrated file.
    // True when the store fits the model afterwards; false with the error.
    bool migrateWithDelegate(std::weak_ptr<TRVStorageMigrationDelegate> delegate, platform::ErrorPtr* error);
};
