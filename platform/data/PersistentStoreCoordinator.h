// The persistent store coordinator: opens the store of one model (an SQLite
// file or an in-memory database), migrates it to the model when asked to,
// and runs the fetches, counts and saves of the contexts bound to it.
//
// A store file made with another version of the model is migrated in place
// when the options allow automatic migration with an inferred mapping (see
// MappingModel), in one transaction: the store is either wholly migrated or
// left as it was.
//
// Thread-safety: every member may be called from any thread; work on the
// store is serialised by the coordinator's lock. A misuse (an entity or
// attribute the model lacks, a value its type cannot take) throws
// platform::InternalException before anything is read or written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/data/FetchRequest.h"
#include "platform/data/ManagedObjectModel.h"
#include "platform/foundation/Error.h"

namespace platform::data {

class SQLiteConnection;

enum class StoreType { SQLite, InMemory };
inline constexpr const char* kSQLiteStoreType = "SQLite";
inline constexpr const char* kInMemoryStoreType = "InMemory";

enum class JournalMode { Delete, WAL };

struct StoreOptions {
    // Migrate a store made with another model version to this one...
    bool migratePersistentStoresAutomatically = false;
    // ...with a mapping inferred from the two models.
    bool inferMappingModelAutomatically = false;
    // SQLite's journal mode; none keeps SQLite's default (DELETE). SQLite
    // stores only.
    std::optional<JournalMode> journalMode;
};

class PersistentStoreCoordinator {
public:
    // A stored object as a fetch reads it: its key and its values in the
    // entity's attribute order.
    struct StoredRow {
        std::int64_t primaryKey;
        std::vector<AttributeValue> values;
    };
    // What one save writes, in one transaction.
    struct ChangeSet {
        struct Insert {
            std::shared_ptr<const EntityDescription> entity;
            std::vector<AttributeValue> values;
        };
        struct Update {
            std::shared_ptr<const EntityDescription> entity;
            std::int64_t primaryKey;
            std::vector<AttributeValue> values;
        };
        struct Delete {
            std::shared_ptr<const EntityDescription> entity;
            std::int64_t primaryKey;
        };
        std::vector<Insert> inserts;
        std::vector<Update> updates;
        std::vector<Delete> deletes;
        bool empty() const { return inserts.empty() && updates.empty() && deletes.empty(); }
    };

    explicit PersistentStoreCoordinator(std::shared_ptr<const ManagedObjectModel> model);
    ~PersistentStoreCoordinator();
    PersistentStoreCoordinator(const PersistentStoreCoordinator&) = delete;
    PersistentStoreCoordinator& operator=(const PersistentStoreCoordinator&) = delete;

    const std::shared_ptr<const ManagedObjectModel>& managedObjectModel() const { return model_; }

    // Opens the store: for SQLite the file at `url` (made, with its tables,
    // when it does not exist or is empty); for InMemory a new private
    // database (`url` ignored). A coordinator holds one store.
    // On success returns true. On failure returns false, keeps no store and
    // writes: StoreOpenFailed (not a store, damaged, unreadable),
    // StoreIncompatible (made with another model, migration not allowed or
    // not possible from its metadata), MigrationFailed (no mapping can be
    // inferred, or the migration failed; the file is unchanged).
    bool addPersistentStore(StoreType type, const std::optional<std::filesystem::path>& url,
                            const StoreOptions& options, ErrorPtr* error);

    // Closes the store; later work fails with StoreNotOpen.
    void removePersistentStore();

    bool hasStore() const;
    std::optional<std::filesystem::path> storeURL() const;
    // The journal mode SQLite runs the open store with ("wal", "delete",
    // "memory"), as SQLite names it; empty without a store.
    std::string journalMode() const;
    // The open store's metadata; nothing without a store.
    std::optional<nlohmann::json> metadata() const;

    // The metadata of the store file at `url`, read without opening it as
    // a store. Nothing (with an error) when there is no file, it is not a
    // store or cannot be read, and for in-memory stores (no error).
    static std::optional<nlohmann::json> metadataForPersistentStore(StoreType type, const std::filesystem::path& url,
                                                                    ErrorPtr* error);

    // The stored objects the request asks for. Nothing with an error when
    // there is no store or SQLite fails. Throws for misuse (see above).
    std::optional<std::vector<StoredRow>> fetchRows(const FetchRequest& request, ErrorPtr* error);
    // How many stored objects match. As fetchRows().
    std::optional<std::uint64_t> countRows(const FetchRequest& request, ErrorPtr* error);
    // Writes `changes` in one transaction. On success returns the keys of
    // the inserted objects, in order. On failure nothing is written and an
    // error is given.
    std::optional<std::vector<std::int64_t>> saveChanges(const ChangeSet& changes, ErrorPtr* error);

private:
    struct Query;
    Query buildQuery(const FetchRequest& request, bool forCount) const;

    const std::shared_ptr<const ManagedObjectModel> model_;

    mutable std::mutex mutex_;
    std::unique_ptr<SQLiteConnection> connection_;
    std::optional<std::filesystem::path> url_;
    std::string journalMode_;
    nlohmann::json metadata_;
};

}  // namespace platform::data
