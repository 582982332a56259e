/*
 * Holds two registrations, SQLite and in-memory, each a base access object with a cache of the
 * entity objects made from it. Setting a storage swaps the base and empties that cache; asking for
 * an entity fills it on demand. One mutex guards both registrations.
 */
#include "TRVCore/DataStoreManagement/TRVStorageManager.h"

#include <map>
#include <mutex>

#include "platform/foundation/InternalException.h"

namespace {

struct Registration {
    std::shared_ptr<TRVStorageAccess> access;
    std::map<std::string, std::shared_ptr<TRVStorageAccess>, std::less<>> entities;
};

struct Registry {
    std::mutex mutex;
    Registration sqlite;
    Registration inMemory;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

void set(Registration& registration, std::shared_ptr<TRVStorageAccess> access) {
    std::lock_guard lock(registry().mutex);
    registration.access = std::move(access);
    // Cleared under the same lock as the swap; otherwise a later request could still be given an
    // object over the old stack.
    registration.entities.clear();
}

std::shared_ptr<TRVStorageAccess> forEntity(Registration& registration, const std::string& entityName,
                                            const char* notSet) {
    std::lock_guard lock(registry().mutex);
    if (!registration.access) {
        throw platform::InternalException(kTRVStorageManagerExceptionName, notSet);
    }
    auto& access = registration.entities[entityName];
    if (!access) {
        // Runs with the mutex held, so an accessForEntity override must not call back into
        // TRVStorageManager: std::mutex is not recursive. If it throws, the slot stays null and
        // the next request tries again.
        access = registration.access->accessForEntity(entityName);
    }
    return access;
}

}  // namespace

void TRVStorageManager::setSQLiteStorage(std::shared_ptr<TRVSQLiteStorageAccess> storage) {
    set(registry().sqlite, std::move(storage));
}

void TRVStorageManager::setInMemoryStorage(std::shared_ptr<TRVInMemoryStorageAccess> storage) {
    set(registry().inMemory, std::move(storage));
}

std::shared_ptr<TRVStorageAccess> TRVStorageManager::SQLiteStoreForEntity(const std::string& entityName) {
    return forEntity(registry().sqlite, entityName, kTRVSQLiteStorageNotSet);
}

std::shared_ptr<TRVStorageAccess> TRVStorageManager::inMemoryStoreForEntity(const std::string& entityName) {
    return forEntity(registry().inMemory, entityName, kTRVInMemoryStorageNotSet);
}
