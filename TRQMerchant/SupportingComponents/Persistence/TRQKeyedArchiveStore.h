// The shared body of the SDK's persistent stores: one entity of the model
// "TRQMerchantDB" whose records each hold a string key and a keyed archive
// in a binary attribute. The store knows nothing of what the archives hold;
// its subclasses archive and unarchive their own types.
//
// Every record call goes through TRVStorageManager::SQLiteStoreForEntity()
// with the store's entity name, so the SQLite storage must be registered
// first (the storage manager throws otherwise).
//
// Replacing the records of a key deletes them and inserts the new record in
// one save of the context: a save that fails writes nothing, so the old
// records stay. A failed save or delete is logged (tag: the store's class,
// no key and no archived value in the line); callers are not told.
//
// Thread-safety: any thread. The operations of one store are serialised by
// the store's lock, which callers also hold around a read that is followed
// by a write (lock()).
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Bytes.h"

class TRVStorageAccess;

class TRQKeyedArchiveStore {
public:
    TRQKeyedArchiveStore(const TRQKeyedArchiveStore&) = delete;
    TRQKeyedArchiveStore& operator=(const TRQKeyedArchiveStore&) = delete;

    // Deletes every record of the entity.
    void deleteAllRecords();

    // The store's lock (recursive): held around a read that is followed by
    // a write, so no other operation of the store falls between.
    std::unique_lock<std::recursive_mutex> lock() { return std::unique_lock(mutex_); }

protected:
    TRQKeyedArchiveStore(std::string className, std::string entityName, std::string keyAttribute,
                         std::string dataAttribute);
    ~TRQKeyedArchiveStore() = default;

    // Deletes the records whose key equals `key` and inserts one record of
    // `key` and `archive`, in one save. With `replaceAll` every record of the
    // entity goes, not only those of the key.
    void replace(const std::string& key, const platform::Bytes& archive, bool replaceAll = false);
    // Deletes the records whose key equals `key`, when there is one.
    void deleteForKey(const std::string& key);
    // The archives of the records whose key equals `key`, in fetch order
    // (a record without data gives empty bytes); none when no record has
    // the key or the fetch failed.
    std::optional<std::vector<platform::Bytes>> archivesForKey(const std::string& key);
    // The archives of every record, in fetch order; empty when none.
    std::vector<platform::Bytes> allArchives();

private:
    std::shared_ptr<TRVStorageAccess> access() const;
    void logFailure(std::string_view operation, std::string_view reason) const;

    const std::string className_;
    const std::string entityName_;
    const std::string keyAttribute_;
    const std::string dataAttribute_;
    std::recursive_mutex mutex_;
};
