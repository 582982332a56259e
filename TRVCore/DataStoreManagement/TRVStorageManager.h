// The process-wide record access objects: start-up registers one SQLite
// access for the model "TRQMerchantDB"; the SDK's stores then ask for it by
// entity name before every call.
//
// Each entity gets its own access object over the registered object's one
// stack (made on the first request for that entity, then the same object
// every time), so callers on different threads never switch each other's
// entity: a call runs on the entity its object was handed out for.
//
// Thread-safety: every function may be called from any thread.
#pragma once

#include <memory>
#include <string>

#include "TRVCore/DataStoreManagement/CoreDataAPI/TRVInMemoryStorageAccess.h"
#include "TRVCore/DataStoreManagement/CoreDataAPI/TRVSQLiteStorageAccess.h"

inline constexpr const char* kTRVSQLiteStorageNotSet = "SQLite storage access not set";
inline constexpr const char* kTRVInMemoryStorageNotSet = "In memory storage access not set";

class TRVStorageManager {
public:
    TRVStorageManager() = delete;

    // Keeps `storage` as the process-wide SQLite access, replacing any
    // earlier one (and the entity objects handed out for it; objects
    // already held keep working on the old stack). Null unregisters.
    static void setSQLiteStorage(std::shared_ptr<TRVSQLiteStorageAccess> storage);
    static void setInMemoryStorage(std::shared_ptr<TRVInMemoryStorageAccess> storage);

    // The access object for `entityName` over the registered SQLite
    // access's stack. Throws platform::InternalException named
    // "TRVStorageManager" with kTRVSQLiteStorageNotSet when none is set.
    static std::shared_ptr<TRVStorageAccess> SQLiteStoreForEntity(const std::string& entityName);
    // The same over the in-memory access (kTRVInMemoryStorageNotSet).
    static std::shared_ptr<TRVStorageAccess> inMemoryStoreForEntity(const std::string& entityName);
};
