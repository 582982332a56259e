// The record API over an in-memory stack: nothing is written to disk and
// the records last as long as the stack. Thread-safety: as TRVStorageAccess.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TRVCore/DataStoreManagement/CoreDataAPI/TRVStorageAccess.h"

class TRVInMemoryStorageAccess : public TRVStorageAccess {
public:
    explicit TRVInMemoryStorageAccess(const std::string& modelName);
    TRVInMemoryStorageAccess(const std::string& modelName, std::optional<std::string> bundleIdentifier);
    explicit TRVInMemoryStorageAccess(std::shared_ptr<TRVCoreDataWrapper> coreDataStack);

    std::shared_ptr<TRVStorageAccess> accessForEntity(const std::string& entityName) const override;
};
