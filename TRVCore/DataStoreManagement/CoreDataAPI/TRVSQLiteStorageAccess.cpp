/*
 * Builds an SQLite stack from a model name, or takes an existing one, and hands it to the base
 * class, which does the record work. Added here are entity objects of the same SQLite kind and a
 * migration that looks up the target model, closes the store and only then upgrades the file.
 */
#include "TRVCore/DataStoreManagement/CoreDataAPI/TRVSQLiteStorageAccess.h"

#include "TRVCore/DataStoreManagement/CoreDataAPI/TRVMigrationManager.h"

TRVSQLiteStorageAccess::TRVSQLiteStorageAccess(const std::string& modelName)
    : TRVStorageAccess(TRVCoreDataWrapper::initSQLiteStoreWithModelName(modelName)) {}

TRVSQLiteStorageAccess::TRVSQLiteStorageAccess(const std::string& modelName,
                                               std::optional<std::string> bundleIdentifier)
    : TRVStorageAccess(TRVCoreDataWrapper::initSQLiteStoreWithModelName(modelName, std::move(bundleIdentifier))) {}

TRVSQLiteStorageAccess::TRVSQLiteStorageAccess(std::shared_ptr<TRVCoreDataWrapper> coreDataStack)
    : TRVStorageAccess(std::move(coreDataStack)) {}

std::shared_ptr<TRVStorageAccess> TRVSQLiteStorageAccess::accessForEntity(const std::string& entityName) const {
    // The new object shares this one's stack, so both reach the same store, but it has an entity
    // name of its own.
    auto access = std::make_shared<TRVSQLiteStorageAccess>(coreDataStack());
    access->setEntityName(entityName);
    return access;
}

bool TRVSQLiteStorageAccess::isMigrationNeeded() {
    auto stack = coreDataStack();
    // A missing stack counts as no migration needed.
    return stack && stack->isMigrationNeeded();
}

bool TRVSQLiteStorageAccess::migrateWithDelegate(std::weak_ptr<TRVStorageMigrationDelegate> delegate,
                                                 platform::ErrorPtr* error) {
    auto stack = coreDataStack();
    if (!stack) {
        return false;
    }
    // Linux has no background-task grant to ask for: the migration simply
    // runs on the caller's thread to its end.
    TRVMigrationManager manager;
    manager.setDelegate(std::move(delegate));
    // Looked up before the store is closed, so a missing model ends the call without closing
    // anything.
    auto model = stack->managedObjectModel(error);
    if (!model) {
        return false;
    }
    // Files must not be swapped under an open connection.
    stack->closeStore();
    return manager.progressivelyMigrateURL(stack->getStoreURL(), platform::data::StoreType::SQLite, model, error);
}
