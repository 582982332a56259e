// Migrates an SQLite store file from one model version to another into a
// new file, leaving the source file as it was.
//
// Each migration copies the source store (with what its write-ahead log
// holds) to the destination file, changes the copy's tables as the mapping
// says in one transaction, and writes the destination model's metadata. The
// destination is written with the DELETE journal, so it is one file. On
// failure the destination file is removed.
//
// Thread-safety: one migration at a time per manager; the progress getter
// and handler may be used from any thread. The progress handler runs on the
// migrating thread.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/data/MappingModel.h"
#include "platform/data/PersistentStoreCoordinator.h"
#include "platform/foundation/Error.h"

namespace platform::data {

class MigrationManager {
public:
    MigrationManager(std::shared_ptr<const ManagedObjectModel> sourceModel,
                     std::shared_ptr<const ManagedObjectModel> destinationModel);
    MigrationManager(const MigrationManager&) = delete;
    MigrationManager& operator=(const MigrationManager&) = delete;

    const std::shared_ptr<const ManagedObjectModel>& sourceModel() const { return source_; }
    const std::shared_ptr<const ManagedObjectModel>& destinationModel() const { return destination_; }

    // The running (or last) migration's progress, from 0 to 1.
    float migrationProgress() const { return progress_.load(); }
    // Called with each new progress value.
    void setProgressHandler(std::function<void(float)> handler);

    // Migrates the store at `sourceURL` into a new store at
    // `destinationURL` (replacing any file there) with `mapping`, which must
    // lead from this manager's source model to its destination model.
    // On success returns true. On failure returns false with an error
    // (StoreOpenFailed: no readable source; StoreIncompatible: the source
    // store or the mapping does not fit the source model; MigrationFailed:
    // the changes cannot be made) and no destination file.
    // REQUIRES: both types SQLite; nobody writes the source meanwhile.
    bool migrateStoreFromURL(const std::filesystem::path& sourceURL, StoreType sourceType,
                             const std::filesystem::path& destinationURL, StoreType destinationType,
                             const MappingModel& mapping, ErrorPtr* error);

    // Removes the store file at `url` and the side files SQLite keeps next
    // to it ("-wal", "-shm", "-journal"). False when one cannot be removed.
    static bool removeStoreFiles(const std::filesystem::path& url);

private:
    void report(float progress);

    const std::shared_ptr<const ManagedObjectModel> source_;
    const std::shared_ptr<const ManagedObjectModel> destination_;
    std::atomic<float> progress_{0.0f};
    mutable std::mutex handlerMutex_;
    std::function<void(float)> handler_;
};

}  // namespace platform::data
