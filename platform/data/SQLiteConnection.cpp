/*
 * Owns one sqlite3 handle from opening to closing and turns SQLite's result codes into Error
 * objects. open() is the way to get a connection: it narrows the file permissions, opens the
 * handle, then configures it. prepare() passes each compiled statement to an SQLiteStatement,
 * which finalizes it, and the table queries here take the same path.
 */
#include "platform/data/SQLiteConnection.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/data/ObjectStoreError.h"

namespace platform::data {

namespace {

// Without a message, as when SQLite could not even allocate a handle, the general text for the
// result code is used.
ErrorPtr sqliteError(ObjectStoreErrorCode code, int result, const std::string& during, const char* message) {
    nlohmann::json info = {
        {Error::kLocalizedDescriptionKey, during + ": " + (message != nullptr ? message : sqlite3_errstr(result))},
        {kSQLiteErrorCodeKey, result}};
    return std::make_shared<const Error>(kObjectStoreErrorDomain, static_cast<std::int64_t>(code), info);
}

// Gives the file at `path` (made when `create` and missing) the owner's read
// and write bits only; a missing file is left missing.
void makeOwnerOnly(const std::string& path, bool create) {
    // O_NOFOLLOW makes the open fail when the last path component is a symbolic link, so a link's
    // target keeps its mode. The mode argument counts only for a file created here; an existing
    // one is narrowed by fchmod.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | (create ? O_CREAT : 0), S_IRUSR | S_IWUSR);
    if (fd >= 0) {
        ::fchmod(fd, S_IRUSR | S_IWUSR);
        ::close(fd);
    }
}

}  // namespace

std::unique_ptr<SQLiteConnection> SQLiteConnection::open(const std::filesystem::path& path, Mode mode,
                                                         ErrorPtr* error) {
    // Without SQLITE_OPEN_CREATE a missing file makes the open fail, which is what ReadWrite
    // relies on.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX;
    std::string name = path.string();
    if (mode == Mode::ReadWriteCreate) {
        flags |= SQLITE_OPEN_CREATE;
        // Owner-only like every file the library writes. SQLite makes the
        // journal, -wal and -shm files with the mode of the store file, so
        // they follow; those of a store made before are narrowed too.
        makeOwnerOnly(name, true);
        for (const char* suffix : {"-journal", "-wal", "-shm"}) {
            makeOwnerOnly(name + suffix, false);
        }
    } else if (mode == Mode::Memory) {
        flags |= SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY;
        name = ":memory:";
    }
    sqlite3* db = nullptr;
    const int result = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
    if (result != SQLITE_OK) {
        setError(error, sqliteError(ObjectStoreErrorCode::StoreOpenFailed, result, "Cannot open the store " + name,
                                    db != nullptr ? sqlite3_errmsg(db) : nullptr));
        // SQLite usually hands back a handle even when opening fails, so it has to be closed here,
        // after its message was read. Closing a null handle does nothing.
        sqlite3_close_v2(db);
        return nullptr;
    }
    // Later results carry the detailed code, for example 2067 for a broken UNIQUE constraint
    // instead of the general 19.
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 5000);
    return std::unique_ptr<SQLiteConnection>(new SQLiteConnection(db));
}

// This form of close accepts statements not yet finalized: the handle then lives on until the last
// of them is.
SQLiteConnection::~SQLiteConnection() { sqlite3_close_v2(db_); }

bool SQLiteConnection::execute(const std::string& sql, const std::string& during, ErrorPtr* error) {
    char* message = nullptr;
    const int result = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
    if (result != SQLITE_OK) {
        setError(error, sqliteError(ObjectStoreErrorCode::StoreIOFailed, result, during, message));
        // SQLite allocated the message and the error holds a copy by now, so it must be freed
        // here.
        sqlite3_free(message);
        return false;
    }
    return true;
}

std::unique_ptr<SQLiteStatement> SQLiteConnection::prepare(const std::string& sql, const std::string& during,
                                                           ErrorPtr* error) {
    sqlite3_stmt* statement = nullptr;
    const int result = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr);
    if (result != SQLITE_OK) {
        setError(error, sqliteError(ObjectStoreErrorCode::StoreIOFailed, result, during, sqlite3_errmsg(db_)));
        sqlite3_finalize(statement);
        return nullptr;
    }
    return std::make_unique<SQLiteStatement>(db_, statement);
}

bool SQLiteConnection::tableExists(std::string_view name, ErrorPtr* error) {
    // SQLite ignores ASCII case in table names but sqlite_master keeps the spelling used at
    // creation, so a plain comparison would miss "Item" when asked for "item".
    auto statement = prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE",
                             "Cannot read the store's tables", error);
    if (!statement || !statement->bind(1, AttributeValue(std::string(name)))) {
        return false;
    }
    const auto step = statement->step();
    if (step == SQLiteStatement::Step::Failed) {
        setError(error, statement->error("Cannot read the store's tables"));
    }
    return step == SQLiteStatement::Step::Row;
}

int SQLiteConnection::tableCount(ErrorPtr* error) {
    auto statement =
        prepare("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'", "Cannot read the store's tables", error);
    if (!statement) {
        return -1;
    }
    // COUNT(*) yields exactly one row even for an empty schema, so anything but Row is a failure.
    // SQLite reads the file lazily, so a file that is no database may be noticed only here and not
    // in open().
    if (statement->step() != SQLiteStatement::Step::Row) {
        setError(error, statement->error("Cannot read the store's tables"));
        return -1;
    }
    return static_cast<int>(statement->columnInteger(0));
}

std::int64_t SQLiteConnection::lastInsertRowID() const { return sqlite3_last_insert_rowid(db_); }

std::string SQLiteConnection::quoted(std::string_view identifier) {
    std::string result = "\"";
    for (char c : identifier) {
        // The name a"b becomes "a""b", so an inner quote cannot end the identifier early.
        if (c == '"') {
            result += '"';
        }
        result += c;
    }
    result += '"';
    return result;
}

}  // namespace platform::data
