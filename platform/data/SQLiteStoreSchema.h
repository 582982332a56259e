// The layout of an object store in an SQLite database, and the changes a
// migration makes to it.
//
// A store holds the table "Z_METADATA" (one row: the metadata dictionary as
// JSON text) and one table per entity, named after it, with the column
// "Z_PK" (the object's key) and one column per attribute, named after it.
// Names come only from the model, which allows identifiers alone.
//
// Thread-safety: stateless; the caller serialises use of the connection.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/data/ManagedObjectModel.h"
#include "platform/data/MappingModel.h"
#include "platform/data/SQLiteConnection.h"

namespace platform::data {

class SQLiteStoreSchema {
public:
    SQLiteStoreSchema() = delete;

    // The metadata of a store made for `model` (type name as
    // kSQLiteStoreType / kInMemoryStoreType, a store UUID).
    static nlohmann::json metadataForModel(const ManagedObjectModel& model, const std::string& storeType,
                                           const std::string& storeUUID);

    // Creates the metadata table and every entity's table, and writes
    // `metadata`. REQUIRES: an open transaction on an empty database.
    static bool createStore(SQLiteConnection& connection, const ManagedObjectModel& model,
                            const nlohmann::json& metadata, ErrorPtr* error);

    // The stored metadata. Nothing with an error when the database cannot
    // be read or holds no metadata row.
    static std::optional<nlohmann::json> readMetadata(SQLiteConnection& connection, ErrorPtr* error);
    static bool writeMetadata(SQLiteConnection& connection, const nlohmann::json& metadata, ErrorPtr* error);

    // Changes every table from the mapping's source layout to its
    // destination layout and writes `metadata`; `progress` hears fractions
    // from 0 to 1 as entities are done. REQUIRES: an open transaction
    // (a failure leaves it to be rolled back).
    static bool applyMapping(SQLiteConnection& connection, const MappingModel& mapping, const nlohmann::json& metadata,
                             const std::function<void(float)>& progress, ErrorPtr* error);
};

}  // namespace platform::data
