/*
 * Binds the shared record API to an in-memory stack. The constructors taking a model name build a
 * stack of their own, while the last one adopts the given stack, which is how accessForEntity
 * makes further accesses.
 */
#include "TRVCore/DataStoreManagement/CoreDataAPI/TRVInMemoryStorageAccess.h"

TRVInMemoryStorageAccess::TRVInMemoryStorageAccess(const std::string& modelName)
    : TRVStorageAccess(TRVCoreDataWrapper::initInMemoryStoreWithModelName(modelName)) {}

TRVInMemoryStorageAccess::TRVInMemoryStorageAccess(const std::string& modelName,
                                                   std::optional<std::string> bundleIdentifier)
    : TRVStorageAccess(TRVCoreDataWrapper::initInMemoryStoreWithModelName(modelName, std::move(bundleIdentifier))) {}

TRVInMemoryStorageAccess::TRVInMemoryStorageAccess(std::shared_ptr<TRVCoreDataWrapper> coreDataStack)
    : TRVStorageAccess(std::move(coreDataStack)) {}

std::shared_ptr<TRVStorageAccess> TRVInMemoryStorageAccess::accessForEntity(const std::string& entityName) const {
    // Passing on the same stack lets both accesses work on the same records.
    auto access = std::make_shared<TRVInMemoryStorageAccess>(coreDataStack());
    access->setEntityName(entityName);
    return access;
}
