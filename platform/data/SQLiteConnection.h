// One open SQLite database file (or an in-memory database) of the object
// store, with the few operations the store needs.
//
// Statement text given here comes from the program and from validated model
// names written with quoted(); values are bound to parameters, never
// written into the text.
//
// Thread-safety: none of its own; the owner serialises every use (the
// coordinator holds its lock around each).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/data/SQLiteStatement.h"
#include "platform/foundation/Error.h"

struct sqlite3;

namespace platform::data {

class SQLiteConnection {
public:
    enum class Mode {
        ReadWriteCreate,  // the file is made when missing
        ReadWrite,        // the file must exist
        Memory,           // a private in-memory database; the path is ignored
    };

    // Opens the database. On failure returns nullptr and writes a
    // StoreOpenFailed error to `error`. Waits up to five seconds for locks
    // other connections hold.
    static std::unique_ptr<SQLiteConnection> open(const std::filesystem::path& path, Mode mode, ErrorPtr* error);

    ~SQLiteConnection();
    SQLiteConnection(const SQLiteConnection&) = delete;
    SQLiteConnection& operator=(const SQLiteConnection&) = delete;

    // Runs the statements in `sql` (program text only). On failure writes
    // a StoreIOFailed error that starts with `during`.
    bool execute(const std::string& sql, const std::string& during, ErrorPtr* error);

    // Prepares one statement; nullptr with an error on failure.
    std::unique_ptr<SQLiteStatement> prepare(const std::string& sql, const std::string& during, ErrorPtr* error);

    // True when the schema has a table named `name` (any case).
    bool tableExists(std::string_view name, ErrorPtr* error);
    // The number of tables in the schema; -1 when the file cannot be read
    // as a database (error written).
    int tableCount(ErrorPtr* error);

    // The row id the last insert made.
    std::int64_t lastInsertRowID() const;

    // `identifier` in double quotes, inner quotes doubled.
    static std::string quoted(std::string_view identifier);

    sqlite3* handle() const { return db_; }

private:
    explicit SQLiteConnection(sqlite3* db) : db_(db) {}

    sqlite3* db_;
};

}  // namespace platform::data
