/*
 * Owns the one connection to a store and turns fetch requests and change sets into SQL on it.
 * addPersistentStore() opens, checks and if need be creates or migrates the store; until it
 * succeeds, fetches, counts and saves answer with StoreNotOpen. Reads go through buildQuery(),
 * which checks the request against the model, and then through a prepared statement; saves run in
 * one transaction. A mutex guards the connection and what is known of it, and is held while
 * statements run, so the operations of one coordinator follow one another.
 */
#include "platform/data/PersistentStoreCoordinator.h"

#include <map>
#include <system_error>
#include <utility>

#include "platform/data/MappingModel.h"
#include "platform/data/ObjectStoreError.h"
#include "platform/data/SQLiteConnection.h"
#include "platform/data/SQLiteStoreSchema.h"
#include "platform/foundation/InternalException.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/UUID.h"

namespace platform::data {

namespace {

constexpr const char* kPrimaryKeyColumn = "Z_PK";

// `error` with the same details under another code of the domain.
ErrorPtr withCode(const ErrorPtr& error, ObjectStoreErrorCode code) {
    // A step that failed without leaving an error still gives the caller one, with a general text.
    if (!error) {
        return makeObjectStoreError(code, "The store cannot be opened");
    }
    return std::make_shared<const Error>(kObjectStoreErrorDomain, static_cast<std::int64_t>(code), error->userInfo());
}

ErrorPtr notOpen() {
    return makeObjectStoreError(ObjectStoreErrorCode::StoreNotOpen, "The coordinator has no open store");
}

// Runs a pragma whose text is fixed by the program and answers its first
// column, or nothing with an error.
std::optional<std::string> pragma(SQLiteConnection& connection, const std::string& sql, ErrorPtr* error) {
    auto statement = connection.prepare(sql, "Cannot read the store", error);
    if (!statement) {
        return std::nullopt;
    }
    if (statement->step() != SQLiteStatement::Step::Row) {
        setError(error, statement->error("Cannot read the store"));
        return std::nullopt;
    }
    return statement->columnText(0);
}

// Rolls back when it goes out of scope without a successful commit, so early returns in the code
// that uses it undo their work. It must be declared after its connection, so that it is destroyed
// first.
class Transaction {
public:
    explicit Transaction(SQLiteConnection& connection) : connection_(connection) {}
    ~Transaction() {
        if (open_) {
            connection_.execute("ROLLBACK", "Cannot roll back", nullptr);
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool begin(ErrorPtr* error) {
        // A failed BEGIN leaves nothing for the destructor to undo. IMMEDIATE takes the write lock
        // at once, so a competing writer shows up here and not at the first change.
        open_ = connection_.execute("BEGIN IMMEDIATE", "Cannot start a transaction", error);
        return open_;
    }
    bool commit(ErrorPtr* error) {
        // A failed COMMIT can leave the transaction active, so open_ stays true and the destructor
        // rolls back.
        if (!connection_.execute("COMMIT", "Cannot commit the transaction", error)) {
            return false;
        }
        open_ = false;
        return true;
    }

private:
    SQLiteConnection& connection_;
    bool open_ = false;
};

// An unknown key throws here, before it can become part of the SQL text. The reference points into
// the entity and lives no longer than it.
const AttributeDescription& attributeOf(const EntityDescription& entity, const std::string& key) {
    const auto* attribute = entity.attribute(key);
    if (attribute == nullptr) {
        throw InternalException(kUnknownAttributeException,
                                "The entity \"" + entity.name() + "\" has no attribute \"" + key + "\"");
    }
    return *attribute;
}

}  // namespace

// A SELECT ready to prepare: parameters[i] belongs to question mark number i + 1 in sql, and
// entity gives the column order for reading the rows.
struct PersistentStoreCoordinator::Query {
    std::shared_ptr<const EntityDescription> entity;
    std::string sql;
    std::vector<AttributeValue> parameters;
};

PersistentStoreCoordinator::PersistentStoreCoordinator(std::shared_ptr<const ManagedObjectModel> model)
    : model_(std::move(model)) {
    // Throwing here lets the other methods use model_ without a null test.
    if (!model_) {
        throw InternalException(kUnknownEntityException, "A coordinator needs a model");
    }
}

PersistentStoreCoordinator::~PersistentStoreCoordinator() = default;

// Works in local variables and sets the members at the end, so a failure at any step leaves them
// as they were. An empty database gets new tables, a compatible one is used as it is, and another
// one is migrated in place if the options allow it.
bool PersistentStoreCoordinator::addPersistentStore(StoreType type, const std::optional<std::filesystem::path>& url,
                                                    const StoreOptions& options, ErrorPtr* error) {
    std::lock_guard lock(mutex_);
    if (connection_) {
        setError(error, makeObjectStoreError(ObjectStoreErrorCode::StoreOpenFailed, "The coordinator has a store"));
        return false;
    }
    if (type == StoreType::SQLite && !url) {
        setError(error, makeObjectStoreError(ObjectStoreErrorCode::StoreOpenFailed, "An SQLite store needs a file"));
        return false;
    }
    ErrorPtr failure;
    auto connection = SQLiteConnection::open(
        type == StoreType::SQLite ? *url : std::filesystem::path(),
        type == StoreType::SQLite ? SQLiteConnection::Mode::ReadWriteCreate : SQLiteConnection::Mode::Memory, &failure);
    if (!connection) {
        setError(error, failure);
        return false;
    }
    // The first read of a file that is not a database fails here.
    std::string mode = "memory";
    if (type == StoreType::SQLite) {
        const std::string requested = !options.journalMode                       ? ""
                                      : *options.journalMode == JournalMode::WAL ? "=WAL"
                                                                                 : "=DELETE";
        auto answer = pragma(*connection, "PRAGMA journal_mode" + requested, &failure);
        auto check = answer ? pragma(*connection, "PRAGMA quick_check", &failure) : std::nullopt;
        if (!check) {
            setError(error, withCode(failure, ObjectStoreErrorCode::StoreOpenFailed));
            return false;
        }
        // quick_check gives the single row "ok" for a sound database, otherwise rows that describe
        // the problems; the first goes into the error.
        if (*check != "ok") {
            setError(error,
                     makeObjectStoreError(ObjectStoreErrorCode::StoreOpenFailed, "The store is damaged: " + *check));
            return false;
        }
        mode = *answer;
    }
    const int tables = connection->tableCount(&failure);
    if (tables < 0) {
        setError(error, withCode(failure, ObjectStoreErrorCode::StoreOpenFailed));
        return false;
    }
    const std::string typeName = type == StoreType::SQLite ? kSQLiteStoreType : kInMemoryStoreType;
    nlohmann::json metadata;
    // A database without tables is new or empty, so it takes the current model and a fresh UUID.
    // The transaction keeps a failure from leaving some tables behind, which the next open would
    // take for an existing store.
    if (tables == 0) {
        metadata = SQLiteStoreSchema::metadataForModel(*model_, typeName, UUID::random().uuidString());
        Transaction transaction(*connection);
        if (!transaction.begin(&failure) || !SQLiteStoreSchema::createStore(*connection, *model_, metadata, &failure) ||
            !transaction.commit(&failure)) {
            setError(error, withCode(failure, ObjectStoreErrorCode::StoreOpenFailed));
            return false;
        }
    } else {
        auto stored = SQLiteStoreSchema::readMetadata(*connection, &failure);
        if (!stored) {
            setError(error, withCode(failure, ObjectStoreErrorCode::StoreOpenFailed));
            return false;
        }
        metadata = *stored;
        if (!model_->isConfigurationCompatibleWithStoreMetadata(metadata)) {
            // Both options are needed, since the mapping used here is an inferred one.
            if (!options.migratePersistentStoresAutomatically || !options.inferMappingModelAutomatically) {
                setError(error, makeObjectStoreError(ObjectStoreErrorCode::StoreIncompatible,
                                                     "The store was made with another model version"));
                return false;
            }
            auto source = ManagedObjectModel::fromStoreMetadata(metadata);
            if (!source) {
                setError(error, makeObjectStoreError(ObjectStoreErrorCode::StoreIncompatible,
                                                     "The store does not describe the model it was made with"));
                return false;
            }
            auto mapping = MappingModel::inferredMapping(source, model_, &failure);
            // The old UUID is kept, as this is the same store in a new layout. The null test of
            // mapping comes first in the chain below, so without a mapping no transaction begins
            // and failure still holds the reason.
            metadata = SQLiteStoreSchema::metadataForModel(*model_, typeName,
                                                           json::string(*stored, kStoreUUIDKey).value_or(""));
            Transaction transaction(*connection);
            if (!mapping || !transaction.begin(&failure) ||
                !SQLiteStoreSchema::applyMapping(*connection, *mapping, metadata, nullptr, &failure) ||
                !transaction.commit(&failure)) {
                setError(error, withCode(failure, ObjectStoreErrorCode::MigrationFailed));
                return false;
            }
        }
    }
    connection_ = std::move(connection);
    // An in-memory store reports no URL, even if the caller passed one.
    url_ = type == StoreType::SQLite ? url : std::nullopt;
    journalMode_ = mode;
    metadata_ = std::move(metadata);
    return true;
}

// Waits on the mutex until a running fetch or save has ended. With the connection gone,
// addPersistentStore() accepts a store again.
void PersistentStoreCoordinator::removePersistentStore() {
    std::lock_guard lock(mutex_);
    connection_.reset();
    url_.reset();
    journalMode_.clear();
    metadata_ = nullptr;
}

bool PersistentStoreCoordinator::hasStore() const {
    std::lock_guard lock(mutex_);
    return connection_ != nullptr;
}

std::optional<std::filesystem::path> PersistentStoreCoordinator::storeURL() const {
    std::lock_guard lock(mutex_);
    return url_;
}

std::string PersistentStoreCoordinator::journalMode() const {
    std::lock_guard lock(mutex_);
    return journalMode_;
}

std::optional<nlohmann::json> PersistentStoreCoordinator::metadata() const {
    std::lock_guard lock(mutex_);
    if (!connection_) {
        return std::nullopt;
    }
    return metadata_;
}

// Reads through a connection of its own, closed on return, and touches no coordinator's state. A
// type other than SQLite gives nothing and sets no error.
std::optional<nlohmann::json> PersistentStoreCoordinator::metadataForPersistentStore(StoreType type,
                                                                                     const std::filesystem::path& url,
                                                                                     ErrorPtr* error) {
    if (type != StoreType::SQLite) {
        return std::nullopt;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(url, ec)) {
        setError(error,
                 makeObjectStoreError(ObjectStoreErrorCode::StoreOpenFailed, "There is no store at " + url.string()));
        return std::nullopt;
    }
    ErrorPtr failure;
    auto connection = SQLiteConnection::open(url, SQLiteConnection::Mode::ReadWrite, &failure);
    auto metadata = connection ? SQLiteStoreSchema::readMetadata(*connection, &failure) : std::nullopt;
    if (!metadata) {
        setError(error, withCode(failure, ObjectStoreErrorCode::StoreOpenFailed));
    }
    return metadata;
}

// Quotes the names and leaves compared values as question marks. For an entity Note with one
// attribute title, the predicate title = "x" and a descending sort on title, the text, quoting
// aside, is SELECT Z_PK, title FROM Note WHERE title = ? ORDER BY title DESC, Z_PK ASC, with "x"
// as its one parameter. Misuse throws, even when no store is open, because the callers build the
// query before they look for one.
PersistentStoreCoordinator::Query PersistentStoreCoordinator::buildQuery(const FetchRequest& request,
                                                                         bool forCount) const {
    Query query;
    query.entity = model_->entity(request.entityName);
    if (!query.entity) {
        throw InternalException(kUnknownEntityException, "The model has no entity \"" + request.entityName + "\"");
    }
    const auto& entity = *query.entity;
    if (forCount) {
        query.sql = "SELECT COUNT(*)";
    } else {
        query.sql = "SELECT " + SQLiteConnection::quoted(kPrimaryKeyColumn);
        // Column 0 is the key and attribute i is column i + 1; fetchRows() relies on this order.
        for (const auto& attribute : entity.attributes()) {
            query.sql += ", " + SQLiteConnection::quoted(attribute.name);
        }
    }
    query.sql += " FROM " + SQLiteConnection::quoted(entity.name());
    if (request.predicate && !request.predicate->terms().empty()) {
        std::string separator = " WHERE ";
        for (const auto& term : request.predicate->terms()) {
            const auto& attribute = attributeOf(entity, term.key);
            auto value = coerceAttributeValue(attribute.type, term.value);
            if (!value) {
                throw InternalException(kInvalidAttributeValueException,
                                        "\"" + entity.name() + "." + attribute.name + "\" (" +
                                            std::string(attributeTypeName(attribute.type)) +
                                            ") cannot be compared with " + describeAttributeValue(term.value));
            }
            query.sql += separator + SQLiteConnection::quoted(attribute.name);
            // In SQL a comparison "= NULL" holds for no row, so null needs IS NULL. It adds
            // neither a question mark nor a parameter, which keeps the two in step.
            if (isNull(*value)) {
                query.sql += " IS NULL";
            } else {
                query.sql += " = ?";
                query.parameters.push_back(std::move(*value));
            }
            separator = " AND ";
        }
    }
    if (!forCount) {
        // A count gives one row and needs no order. Otherwise the primary key comes last, after
        // ORDER BY itself when there are no sorts and after a comma when there are; it settles
        // ties, so equal sort values still come out in a fixed order.
        std::string separator = " ORDER BY ";
        for (const auto& sort : request.sortDescriptors) {
            query.sql += separator + SQLiteConnection::quoted(attributeOf(entity, sort.key).name) +
                         (sort.ascending ? " ASC" : " DESC");
            separator = ", ";
        }
        query.sql += separator + SQLiteConnection::quoted(kPrimaryKeyColumn) + " ASC";
    }
    return query;
}

namespace {

// Binds every parameter in order; on failure the statement's error goes to `error`.
bool bindAll(SQLiteStatement& statement, const std::vector<AttributeValue>& parameters, const std::string& during,
             ErrorPtr* error) {
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        // SQLite numbers parameters from 1, so parameters[0] goes to place 1.
        if (!statement.bind(static_cast<int>(i + 1), parameters[i])) {
            setError(error, statement.error(during));
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<std::vector<PersistentStoreCoordinator::StoredRow>> PersistentStoreCoordinator::fetchRows(
    const FetchRequest& request, ErrorPtr* error) {
    // Built before the lock is taken, as it reads just the request and the immutable model.
    const auto query = buildQuery(request, false);
    const std::string during = "Cannot fetch " + query.entity->name();
    std::lock_guard lock(mutex_);
    if (!connection_) {
        setError(error, notOpen());
        return std::nullopt;
    }
    auto statement = connection_->prepare(query.sql, during, error);
    if (!statement) {
        return std::nullopt;
    }
    if (!bindAll(*statement, query.parameters, during, error)) {
        return std::nullopt;
    }
    std::vector<StoredRow> rows;
    const auto& attributes = query.entity->attributes();
    for (;;) {
        const auto step = statement->step();
        // Rows are handed out once the statement has reached its end; a failure midway drops those
        // already read, so a partial result does not pass for the whole.
        if (step == SQLiteStatement::Step::Done) {
            return rows;
        }
        if (step == SQLiteStatement::Step::Failed) {
            setError(error, statement->error(during));
            return std::nullopt;
        }
        StoredRow row{statement->columnInteger(0), {}};
        row.values.reserve(attributes.size());
        for (std::size_t i = 0; i < attributes.size(); ++i) {
            row.values.push_back(statement->column(static_cast<int>(i + 1), attributes[i].type));
        }
        rows.push_back(std::move(row));
    }
}

std::optional<std::uint64_t> PersistentStoreCoordinator::countRows(const FetchRequest& request, ErrorPtr* error) {
    const auto query = buildQuery(request, true);
    const std::string during = "Cannot count " + query.entity->name();
    std::lock_guard lock(mutex_);
    if (!connection_) {
        setError(error, notOpen());
        return std::nullopt;
    }
    auto statement = connection_->prepare(query.sql, during, error);
    if (!statement) {
        return std::nullopt;
    }
    if (!bindAll(*statement, query.parameters, during, error)) {
        return std::nullopt;
    }
    // COUNT(*) without grouping gives exactly one row, even when the count is 0, so anything else
    // is a failure.
    if (statement->step() != SQLiteStatement::Step::Row) {
        setError(error, statement->error(during));
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(statement->columnInteger(0));
}

// Applies the whole change set or none of it: deletes, then updates, then inserts, with an early
// return leaving the rollback to Transaction. On success keys[i] belongs to changes.inserts[i]. An
// item's values must follow its entity's attribute order, one per attribute, because they are
// bound by position.
std::optional<std::vector<std::int64_t>> PersistentStoreCoordinator::saveChanges(const ChangeSet& changes,
                                                                                 ErrorPtr* error) {
    std::lock_guard lock(mutex_);
    if (!connection_) {
        setError(error, notOpen());
        return std::nullopt;
    }
    std::vector<std::int64_t> keys;
    // Nothing to save counts as success with no keys, and starts no transaction.
    if (changes.empty()) {
        return keys;
    }
    auto& connection = *connection_;
    // One prepared statement per kind of change and entity for the whole
    // save, its SQL and error text made once: a batch of inserts into one
    // entity parses and describes its statement a single time.
    enum class Kind { remove, update, insert };
    struct Prepared {
        std::string during;
        std::unique_ptr<SQLiteStatement> statement;
    };
    // The key holds the entity's address, so changes share a statement when they point to the same
    // description object, not merely to one of the same name.
    std::map<std::pair<Kind, const EntityDescription*>, Prepared> prepared;
    const auto key = SQLiteConnection::quoted(kPrimaryKeyColumn);
    // For attributes a and b an update reads SET a = ?, b = ? WHERE Z_PK = ?, quoting aside, so
    // the row's key is parameter 3, after the two values.
    const auto sqlFor = [&key](Kind kind, const EntityDescription& entity) {
        const auto& attributes = entity.attributes();
        const std::string table = SQLiteConnection::quoted(entity.name());
        std::string sql;
        switch (kind) {
            case Kind::remove:
                return "DELETE FROM " + table + " WHERE " + key + " = ?";
            case Kind::update:
                sql = "UPDATE " + table + " SET ";
                for (std::size_t i = 0; i < attributes.size(); ++i) {
                    sql += (i == 0 ? "" : ", ") + SQLiteConnection::quoted(attributes[i].name) + " = ?";
                }
                return sql + " WHERE " + key + " = ?";
            case Kind::insert:
                // SQLite does not accept an empty column list, so an entity without attributes
                // takes this form, which has no parameters.
                if (attributes.empty()) {
                    return "INSERT INTO " + table + " DEFAULT VALUES";
                }
                std::string columns;
                std::string marks;
                for (std::size_t i = 0; i < attributes.size(); ++i) {
                    columns += (i == 0 ? "" : ", ") + SQLiteConnection::quoted(attributes[i].name);
                    marks += i == 0 ? "?" : ", ?";
                }
                return "INSERT INTO " + table + " (" + columns + ") VALUES (" + marks + ")";
        }
        return sql;
    };
    const auto run = [&](Kind kind, const EntityDescription& entity, const std::vector<AttributeValue>& parameters) {
        auto& entry = prepared[{kind, &entity}];
        if (entry.statement) {
            // SQLite refuses new bindings on a statement that was stepped and not yet reset.
            entry.statement->reset();
        } else {
            // Indexed by Kind, so the texts must keep the order of its enumerators: remove is 0,
            // update 1, insert 2.
            static constexpr const char* kActions[] = {"Cannot delete from ", "Cannot update ", "Cannot insert into "};
            entry.during = kActions[static_cast<int>(kind)] + entity.name();
            entry.statement = connection.prepare(sqlFor(kind, entity), entry.during, error);
            if (!entry.statement) {
                return false;
            }
        }
        if (!bindAll(*entry.statement, parameters, entry.during, error)) {
            return false;
        }
        if (!entry.statement->run()) {
            setError(error, entry.statement->error(entry.during));
            return false;
        }
        return true;
    };
    Transaction transaction(connection);
    if (!transaction.begin(error)) {
        return std::nullopt;
    }
    for (const auto& item : changes.deletes) {
        if (!run(Kind::remove, *item.entity, {AttributeValue(item.primaryKey)})) {
            return std::nullopt;
        }
    }
    for (const auto& item : changes.updates) {
        // An UPDATE with an empty SET list is not valid SQL, and without attributes there is
        // nothing to change.
        if (item.entity->attributes().empty()) {
            continue;
        }
        auto parameters = item.values;
        parameters.emplace_back(item.primaryKey);
        if (!run(Kind::update, *item.entity, parameters)) {
            return std::nullopt;
        }
    }
    keys.reserve(changes.inserts.size());
    for (const auto& item : changes.inserts) {
        if (!run(Kind::insert, *item.entity, item.values)) {
            return std::nullopt;
        }
        // Must be read before the next insert replaces it.
        keys.push_back(connection.lastInsertRowID());
    }
    // Keys are given out after the commit, so a caller gets none for rows that were rolled back.
    if (!transaction.commit(error)) {
        return std::nullopt;
    }
    return keys;
}

}  // namespace platform::data
