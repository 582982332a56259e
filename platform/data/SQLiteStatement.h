// One prepared SQLite statement of a SQLiteConnection. Values only ever
// reach SQLite through bind(); statement text comes from the program and
// from validated model names.
//
// Thread-safety: none of its own; use it under the lock that guards its
// connection, and destroy it before the connection.
#pragma once

#include <cstdint>
#include <string>

#include "platform/data/AttributeValue.h"
#include "platform/foundation/Error.h"

struct sqlite3;
struct sqlite3_stmt;

namespace platform::data {

class SQLiteStatement {
public:
    enum class Step { Row, Done, Failed };

    SQLiteStatement(sqlite3* db, sqlite3_stmt* statement);
    ~SQLiteStatement();
    SQLiteStatement(const SQLiteStatement&) = delete;
    SQLiteStatement& operator=(const SQLiteStatement&) = delete;

    // Binds `value` to the 1-based parameter `index`: null, text, integer,
    // real, integer 0/1 for booleans, real seconds since 1970 for dates,
    // blob for data. False when SQLite refuses (see error()).
    bool bind(int index, const AttributeValue& value);

    // Advances to the next row. Failed: see error().
    Step step();
    // Runs the statement to its end, ignoring rows. False on failure.
    bool run();
    // Makes the statement ready to run again with new bindings.
    void reset();

    // The 0-based column `index` of the current row read as `type`; null
    // when the column is NULL.
    AttributeValue column(int index, AttributeType type) const;
    std::int64_t columnInteger(int index) const;
    std::string columnText(int index) const;
    bool columnIsNull(int index) const;

    // An StoreIOFailed error with SQLite's message for the last failure,
    // prefixed with `during`.
    ErrorPtr error(const std::string& during) const;
    // SQLite's result code of the last step() or bind().
    int resultCode() const { return lastResult_; }

private:
    sqlite3* db_;
    sqlite3_stmt* statement_;
    int lastResult_ = 0;
};

}  // namespace platform::data
