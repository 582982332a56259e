/*
 * Binds attribute values to one prepared statement, steps it and reads columns back as attribute
 * values. bind() and column() are two halves of one mapping: a date travels as seconds since 1970
 * in a double, a boolean as 0 or 1. Both bind() and step() record SQLite's result in lastResult_,
 * from which error() takes its code. To run a statement again, call reset() first and then bind
 * anew. Parameter indexes start at 1, column indexes at 0.
 */
#include "platform/data/SQLiteStatement.h"

#include <limits>
#include <type_traits>

#include <sqlite3.h>

#include "platform/data/ObjectStoreError.h"

namespace platform::data {

SQLiteStatement::SQLiteStatement(sqlite3* db, sqlite3_stmt* statement) : db_(db), statement_(statement) {}

SQLiteStatement::~SQLiteStatement() { sqlite3_finalize(statement_); }

bool SQLiteStatement::bind(int index, const AttributeValue& value) {
    lastResult_ = std::visit(
        [this, index](const auto& item) -> int {
            using T = std::decay_t<decltype(item)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return sqlite3_bind_null(statement_, index);
            } else if constexpr (std::is_same_v<T, std::string>) {
                // SQLITE_TRANSIENT makes SQLite copy the bytes, so the value may be gone before
                // the statement runs; tableExists() binds a temporary and depends on this. Passing
                // the size keeps embedded zero bytes.
                return sqlite3_bind_text64(statement_, index, item.data(), item.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return sqlite3_bind_int64(statement_, index, item);
            } else if constexpr (std::is_same_v<T, double>) {
                return sqlite3_bind_double(statement_, index, item);
            } else if constexpr (std::is_same_v<T, bool>) {
                return sqlite3_bind_int64(statement_, index, item ? 1 : 0);
            } else if constexpr (std::is_same_v<T, Date>) {
                return sqlite3_bind_double(statement_, index, item.timeIntervalSince1970());
            } else {
                // An empty blob must not become NULL: give SQLite a valid pointer.
                static const std::uint8_t kEmpty = 0;
                return sqlite3_bind_blob64(statement_, index, item.empty() ? &kEmpty : item.data(), item.size(),
                                           SQLITE_TRANSIENT);
            }
        },
        value);
    return lastResult_ == SQLITE_OK;
}

SQLiteStatement::Step SQLiteStatement::step() {
    lastResult_ = sqlite3_step(statement_);
    if (lastResult_ == SQLITE_ROW) {
        return Step::Row;
    }
    if (lastResult_ == SQLITE_DONE) {
        return Step::Done;
    }
    return Step::Failed;
}

bool SQLiteStatement::run() {
    for (;;) {
        switch (step()) {
            case Step::Row:
                // Goes on with the enclosing loop, so result rows are stepped over and dropped
                // until the statement is done or fails.
                continue;
            case Step::Done:
                return true;
            case Step::Failed:
                return false;
        }
    }
}

void SQLiteStatement::reset() {
    sqlite3_reset(statement_);
    // Resetting alone keeps the old bindings, so a parameter not bound again would carry its
    // previous value into the next run. Cleared parameters read as NULL.
    sqlite3_clear_bindings(statement_);
}

AttributeValue SQLiteStatement::column(int index, AttributeType type) const {
    // The type is asked for before the value is read, because a read may convert the column and
    // leave its type undefined. Without this test a NULL number would come back as 0 and not as no
    // value.
    if (sqlite3_column_type(statement_, index) == SQLITE_NULL) {
        return {};
    }
    switch (type) {
        case AttributeType::String:
            return columnText(index);
        case AttributeType::Integer16:
        case AttributeType::Integer32:
        case AttributeType::Integer64:
            return static_cast<std::int64_t>(sqlite3_column_int64(statement_, index));
        case AttributeType::Double:
            return sqlite3_column_double(statement_, index);
        case AttributeType::Boolean:
            return sqlite3_column_int64(statement_, index) != 0;
        case AttributeType::Date:
            return Date::fromTimeIntervalSince1970(sqlite3_column_double(statement_, index));
        case AttributeType::Binary: {
            const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_, index));
            const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement_, index));
            // SQLite returns a null pointer for a blob of length zero. It becomes empty Bytes,
            // distinct from no value, which matches the non-null pointer bind() passes for an
            // empty blob.
            return data == nullptr ? Bytes() : Bytes(data, data + size);
        }
    }
    return {};
}

std::int64_t SQLiteStatement::columnInteger(int index) const { return sqlite3_column_int64(statement_, index); }

std::string SQLiteStatement::columnText(int index) const {
    const auto* text = sqlite3_column_text(statement_, index);
    // The size is taken after the text, since fetching the text may convert the column to UTF-8
    // and change its byte count.
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement_, index));
    return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text), size);
}

bool SQLiteStatement::columnIsNull(int index) const { return sqlite3_column_type(statement_, index) == SQLITE_NULL; }

ErrorPtr SQLiteStatement::error(const std::string& during) const {
    // A step does not normally record SQLITE_OK, so that value points to a successful bind; the
    // connection's own latest code is used then. The message comes from the connection too, so ask
    // for the error before another call on it replaces the text.
    const int code = lastResult_ == SQLITE_OK ? sqlite3_errcode(db_) : lastResult_;
    nlohmann::json info = {{Error::kLocalizedDescriptionKey, during + ": " + sqlite3_errmsg(db_)},
                           {kSQLiteErrorCodeKey, code}};
    return std::make_shared<const Error>(kObjectStoreErrorDomain,
                                         static_cast<std::int64_t>(ObjectStoreErrorCode::StoreIOFailed), info);
}

}  // namespace platform::data
