// Errors and misuse exceptions of the object store (platform/data).
//
// Conditions a caller may meet at run time (a damaged or incompatible store,
// a failed save, a migration that cannot be made) are reported as
// platform::Error values in kObjectStoreErrorDomain. Programmer misuse (an
// entity or attribute the model does not have, a value of the wrong type)
// throws platform::InternalException with one of the names below.
//
// Thread-safety: constants and pure helpers; any thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/foundation/Error.h"

namespace platform::data {

inline constexpr const char* kObjectStoreErrorDomain = "com.fendrel.platform.data";

enum class ObjectStoreErrorCode : std::int64_t {
    StoreOpenFailed = 1,    // the file is not a store, or is damaged
    StoreIncompatible = 2,  // the store was made with another model and may not be migrated
    MigrationFailed = 3,    // no mapping can be inferred, or a migration step failed
    ValidationFailed = 4,   // a required attribute has no value
    StoreIOFailed = 5,      // SQLite reported an error while reading or writing
    ModelNotFound = 6,      // no model file, or one that cannot be read
    StoreNotOpen = 7,       // the coordinator has no store (never added, or removed)
    InvalidModel = 8,       // the model description breaks the format's rules
};

// The user-info key holding SQLite's own result code, when there is one.
inline constexpr const char* kSQLiteErrorCodeKey = "SQLiteErrorCode";

// Names of the misuse exceptions.
inline constexpr const char* kUnknownEntityException = "UnknownEntityException";
inline constexpr const char* kUnknownAttributeException = "UnknownAttributeException";
inline constexpr const char* kInvalidAttributeValueException = "InvalidAttributeValueException";

inline ErrorPtr makeObjectStoreError(ObjectStoreErrorCode code, std::string description) {
    return makeError(kObjectStoreErrorDomain, static_cast<std::int64_t>(code), std::move(description));
}

// Writes `error` to `place` when a place was given.
inline void setError(ErrorPtr* place, ErrorPtr error) {
    if (place != nullptr) {
        *place = std::move(error);
    }
}

}  // namespace platform::data
