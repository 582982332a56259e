/*
 * Migrates a store by working on a copy: it checks the mapping and the source's metadata, clears
 * the destination, copies the database through SQLite's backup interface and applies the mapping
 * to the copy in a transaction. The checks come first, so nothing at the destination is touched
 * for a store that does not fit. From the copying on, a failure closes the destination connection
 * before its files are deleted. Progress goes through report(), which feeds both the polling
 * getter and the handler.
 */
#include "platform/data/MigrationManager.h"

#include <system_error>

#include <sqlite3.h>

#include "platform/data/ObjectStoreError.h"
#include "platform/data/SQLiteConnection.h"
#include "platform/data/SQLiteStoreSchema.h"
#include "platform/foundation/JSON.h"

namespace platform::data {

namespace {

constexpr const char* kSideFileSuffixes[] = {"-wal", "-shm", "-journal"};

ErrorPtr migrationError(ObjectStoreErrorCode code, const std::string& text) {
    return makeObjectStoreError(code, "Cannot migrate the store: " + text);
}

}  // namespace

MigrationManager::MigrationManager(std::shared_ptr<const ManagedObjectModel> sourceModel,
                                   std::shared_ptr<const ManagedObjectModel> destinationModel)
    : source_(std::move(sourceModel)), destination_(std::move(destinationModel)) {}

void MigrationManager::setProgressHandler(std::function<void(float)> handler) {
    std::lock_guard lock(handlerMutex_);
    handler_ = std::move(handler);
}

void MigrationManager::report(float progress) {
    progress_.store(progress);
    // The handler is copied under the lock and called outside it, so it may itself call
    // setProgressHandler() without a deadlock.
    std::function<void(float)> handler;
    {
        std::lock_guard lock(handlerMutex_);
        handler = handler_;
    }
    if (handler) {
        handler(progress);
    }
}

// Removing a file that does not exist sets no error code, so absent side files count as removed. A
// failure does not stop the loop; the remaining files are still tried.
bool MigrationManager::removeStoreFiles(const std::filesystem::path& url) {
    bool removed = true;
    std::error_code ec;
    std::filesystem::remove(url, ec);
    removed = removed && !ec;
    for (const char* suffix : kSideFileSuffixes) {
        std::filesystem::remove(url.string() + suffix, ec);
        removed = removed && !ec;
    }
    return removed;
}

bool MigrationManager::migrateStoreFromURL(const std::filesystem::path& sourceURL, StoreType sourceType,
                                           const std::filesystem::path& destinationURL, StoreType destinationType,
                                           const MappingModel& mapping, ErrorPtr* error) {
    if (sourceType != StoreType::SQLite || destinationType != StoreType::SQLite) {
        setError(error, migrationError(ObjectStoreErrorCode::StoreIncompatible, "only SQLite stores migrate"));
        return false;
    }
    if (!source_ || !destination_ || !mapping.sourceModel()->isEquivalentTo(*source_) ||
        !mapping.destinationModel()->isEquivalentTo(*destination_)) {
        setError(error, migrationError(ObjectStoreErrorCode::StoreIncompatible,
                                       "the mapping does not lead between the manager's models"));
        return false;
    }
    report(0.0f);
    auto metadata = PersistentStoreCoordinator::metadataForPersistentStore(sourceType, sourceURL, error);
    if (!metadata) {
        return false;
    }
    if (!source_->isConfigurationCompatibleWithStoreMetadata(*metadata)) {
        setError(error, migrationError(ObjectStoreErrorCode::StoreIncompatible,
                                       "the store was not made with the source model"));
        return false;
    }
    removeStoreFiles(destinationURL);
    // Takes the connection by reference to close it first, because SQLite may still use the side
    // files while it is open.
    const auto fail = [&destinationURL](std::unique_ptr<SQLiteConnection>& connection) {
        connection.reset();
        removeStoreFiles(destinationURL);
        return false;
    };

    ErrorPtr failure;
    auto destination = SQLiteConnection::open(destinationURL, SQLiteConnection::Mode::ReadWriteCreate, &failure);
    {
        auto source = SQLiteConnection::open(sourceURL, SQLiteConnection::Mode::ReadWrite, &failure);
        if (!source || !destination) {
            setError(error, failure);
            return fail(destination);
        }
        // The backup reads the source as a reader would, log included.
        sqlite3_backup* backup = sqlite3_backup_init(destination->handle(), "main", source->handle(), "main");
        // -1 copies all remaining pages in one step, so SQLITE_DONE is the one good result.
        // Finishing accepts a null backup, and the backup calls leave their error in the
        // destination handle.
        const int result = backup != nullptr ? sqlite3_backup_step(backup, -1) : SQLITE_ERROR;
        sqlite3_backup_finish(backup);
        if (result != SQLITE_DONE) {
            setError(error,
                     migrationError(ObjectStoreErrorCode::MigrationFailed, std::string("the store cannot be copied: ") +
                                                                               sqlite3_errmsg(destination->handle())));
            return fail(destination);
        }
    }
    // The UUID is carried over, so the migrated store keeps its identity under the new model's
    // metadata.
    const auto destinationMetadata = SQLiteStoreSchema::metadataForModel(
        *destination_, kSQLiteStoreType, json::string(*metadata, kStoreUUIDKey).value_or(""));
    // The journal mode is set before BEGIN because SQLite does not leave WAL mode inside a
    // transaction. Mapping progress is scaled by 0.99, so 0.5 is reported as 0.495 and 1.0 is kept
    // for a store that is committed and closed.
    const bool migrated =
        destination->execute("PRAGMA journal_mode=DELETE", "Cannot set the journal mode", &failure) &&
        destination->execute("BEGIN IMMEDIATE", "Cannot start the migration", &failure) &&
        SQLiteStoreSchema::applyMapping(
            *destination, mapping, destinationMetadata, [this](float value) { report(value * 0.99f); }, &failure) &&
        destination->execute("COMMIT", "Cannot commit the migration", &failure);
    if (!migrated) {
        // This result is ignored: if BEGIN did not succeed there is nothing to roll back, and the
        // first cause must stay in failure.
        destination->execute("ROLLBACK", "Cannot roll back the migration", nullptr);
        // A failure in this chain reaches the caller as MigrationFailed, with the original details
        // kept.
        if (failure && failure->code() != static_cast<std::int64_t>(ObjectStoreErrorCode::MigrationFailed)) {
            failure = std::make_shared<const Error>(kObjectStoreErrorDomain,
                                                    static_cast<std::int64_t>(ObjectStoreErrorCode::MigrationFailed),
                                                    failure->userInfo());
        }
        setError(error, failure);
        return fail(destination);
    }
    destination.reset();
    report(1.0f);
    return true;
}

}  // namespace platform::data
