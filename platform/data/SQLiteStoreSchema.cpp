/*
 * Builds the SQL that lays out an object store, reads and writes its metadata row, and reshapes
 * tables when the model changes. Store creation and migration share one table builder, so a new
 * table and a rebuilt one get the same columns for the same entity, and both finish by writing the
 * metadata. Nothing here begins, commits or rolls back a transaction: a false return can leave
 * earlier statements applied, and the caller has to undo them. Attribute values travel as bound
 * parameters, while table and column names are quoted into the statement text.
 */
#include "platform/data/SQLiteStoreSchema.h"

#include "platform/data/ObjectStoreError.h"
#include "platform/foundation/JSON.h"

namespace platform::data {

namespace {

constexpr const char* kMetadataTable = "Z_METADATA";
constexpr const char* kPrimaryKeyColumn = "Z_PK";
// Names the scratch table that is filled while the old table still exists: "Note" is rebuilt in
// "Z_MIGRATION_Note".
constexpr const char* kMigrationTablePrefix = "Z_MIGRATION_";

// The types match the form in which SQLiteStatement::bind() stores values, so booleans share
// INTEGER with the integers and dates are REAL seconds.
const char* columnType(AttributeType type) {
    switch (type) {
        case AttributeType::String:
            return "TEXT";
        case AttributeType::Integer16:
        case AttributeType::Integer32:
        case AttributeType::Integer64:
        case AttributeType::Boolean:
            return "INTEGER";
        case AttributeType::Double:
        case AttributeType::Date:
            return "REAL";
        case AttributeType::Binary:
            return "BLOB";
    }
    // Reached only by a value outside the enumerators above; a BLOB column keeps what it is given
    // without conversion.
    return "BLOB";
}

// An entity "Note" with a String "title" and a Date "made" gives the columns Z_PK INTEGER PRIMARY
// KEY, title TEXT, made REAL. The attribute columns carry no NOT NULL, so an object without a
// value is stored as NULL. In SQLite an INTEGER PRIMARY KEY is the rowid itself.
std::string createTableSQL(const std::string& table, const EntityDescription& entity) {
    std::string sql = "CREATE TABLE " + SQLiteConnection::quoted(table) + " (" +
                      SQLiteConnection::quoted(kPrimaryKeyColumn) + " INTEGER PRIMARY KEY";
    for (const auto& attribute : entity.attributes()) {
        sql += ", " + SQLiteConnection::quoted(attribute.name) + " " + columnType(attribute.type);
    }
    return sql + ")";
}

// Copies the rows of the source table into `table` in the destination layout.
bool copyRows(SQLiteConnection& connection, const MappingModel::EntityMapping& mapping, const std::string& table,
              ErrorPtr* error) {
    const auto during = "Cannot migrate the rows of " + mapping.destination->name();
    // The two lists grow in step, the nth column taking the nth expression. Both start with the
    // key, so every object keeps its key through the migration.
    std::string columns = SQLiteConnection::quoted(kPrimaryKeyColumn);
    std::string values = SQLiteConnection::quoted(kPrimaryKeyColumn);
    // Defaults in the order of their "?" marks. An attribute that is copied as it stands adds
    // neither a mark nor a value, so indexes here differ from attribute positions.
    std::vector<AttributeValue> bound;
    for (const auto& attribute : mapping.attributes) {
        columns += ", " + SQLiteConnection::quoted(attribute.destination->name);
        // Without a source column, every copied row receives the default.
        if (!attribute.sourceName) {
            values += ", ?";
            bound.push_back(attribute.destination->defaultValue);
        } else if (attribute.fillsNullWithDefault) {
            // With a default of 0, a NULL becomes 0 and a stored 7 stays 7.
            values += ", COALESCE(" + SQLiteConnection::quoted(*attribute.sourceName) + ", ?)";
            bound.push_back(attribute.destination->defaultValue);
        } else {
            values += ", " + SQLiteConnection::quoted(*attribute.sourceName);
        }
    }
    // For a copied "title" and a new "rank", this reads INSERT INTO Z_MIGRATION_Note (Z_PK, title,
    // rank) SELECT Z_PK, title, ? FROM Note. SQLite moves the rows itself, so none are loaded
    // here.
    auto statement =
        connection.prepare("INSERT INTO " + SQLiteConnection::quoted(table) + " (" + columns + ") SELECT " + values +
                               " FROM " + SQLiteConnection::quoted(mapping.source->name()),
                           during, error);
    if (!statement) {
        return false;
    }
    // SQLite numbers parameters from 1, so bound[0] goes to parameter 1.
    for (std::size_t i = 0; i < bound.size(); ++i) {
        if (!statement->bind(static_cast<int>(i + 1), bound[i])) {
            setError(error, statement->error(during));
            return false;
        }
    }
    if (!statement->run()) {
        setError(error, statement->error(during));
        return false;
    }
    return true;
}

}  // namespace

nlohmann::json SQLiteStoreSchema::metadataForModel(const ManagedObjectModel& model, const std::string& storeType,
                                                   const std::string& storeUUID) {
    // Each inner list is a string key with its value, which makes nlohmann::json build an object
    // and not an array. The entity descriptions are kept beside their hashes, so the store carries
    // its own layout.
    return {{kStoreTypeKey, storeType},
            {kStoreUUIDKey, storeUUID},
            {kStoreModelVersionNameKey, model.versionName()},
            {kStoreModelVersionHashesKey, model.entityVersionHashes()},
            {kStoreModelEntitiesKey, model.toJSON()["entities"]}};
}

bool SQLiteStoreSchema::createStore(SQLiteConnection& connection, const ManagedObjectModel& model,
                                    const nlohmann::json& metadata, ErrorPtr* error) {
    std::string sql = "CREATE TABLE " + SQLiteConnection::quoted(kMetadataTable) + " (" +
                      SQLiteConnection::quoted("Z_VERSION") + " INTEGER PRIMARY KEY, " +
                      SQLiteConnection::quoted("Z_PLIST") + " TEXT NOT NULL);";
    for (const auto& entity : model.entities()) {
        sql += createTableSQL(entity->name(), *entity) + ";";
    }
    // The metadata row needs its table, so it is written only after all the tables have been
    // created.
    return connection.execute(sql, "Cannot create the store's tables", error) &&
           writeMetadata(connection, metadata, error);
}

std::optional<nlohmann::json> SQLiteStoreSchema::readMetadata(SQLiteConnection& connection, ErrorPtr* error) {
    const std::string during = "Cannot read the store's metadata";
    ErrorPtr readError;
    // A false answer has two meanings: with readError set the lookup itself failed and that error
    // is passed on; with it null the table is absent.
    if (!connection.tableExists(kMetadataTable, &readError)) {
        setError(error, readError ? readError
                                  : makeObjectStoreError(ObjectStoreErrorCode::StoreOpenFailed,
                                                         "The file is not an object store"));
        return std::nullopt;
    }
    auto statement = connection.prepare("SELECT " + SQLiteConnection::quoted("Z_PLIST") + " FROM " +
                                            SQLiteConnection::quoted(kMetadataTable) + " WHERE " +
                                            SQLiteConnection::quoted("Z_VERSION") + " = 1",
                                        during, error);
    if (!statement) {
        return std::nullopt;
    }
    const auto step = statement->step();
    if (step == SQLiteStatement::Step::Failed) {
        setError(error, statement->error(during));
        return std::nullopt;
    }
    // Stays empty both when there is no row and when the text does not parse to an object, so the
    // two cases share the error below.
    std::optional<nlohmann::json> metadata;
    if (step == SQLiteStatement::Step::Row) {
        metadata = json::parseObject(statement->columnText(0));
    }
    if (!metadata) {
        setError(error, makeObjectStoreError(ObjectStoreErrorCode::StoreOpenFailed,
                                             "The store's metadata is missing or damaged"));
    }
    return metadata;
}

bool SQLiteStoreSchema::writeMetadata(SQLiteConnection& connection, const nlohmann::json& metadata, ErrorPtr* error) {
    const std::string during = "Cannot write the store's metadata";
    // Z_VERSION is the primary key and is written as 1 each time, so a second write replaces the
    // row instead of adding another.
    auto statement = connection.prepare("INSERT OR REPLACE INTO " + SQLiteConnection::quoted(kMetadataTable) + " (" +
                                            SQLiteConnection::quoted("Z_VERSION") + ", " +
                                            SQLiteConnection::quoted("Z_PLIST") + ") VALUES (1, ?)",
                                        during, error);
    if (!statement) {
        return false;
    }
    if (!statement->bind(1, AttributeValue(json::dump(metadata))) || !statement->run()) {
        setError(error, statement->error(during));
        return false;
    }
    return true;
}

bool SQLiteStoreSchema::applyMapping(SQLiteConnection& connection, const MappingModel& mapping,
                                     const nlohmann::json& metadata, const std::function<void(float)>& progress,
                                     ErrorPtr* error) {
    // Worked out before the first report and the first DROP, so a mapping that fails here leaves
    // the database untouched.
    auto entityMappings = mapping.entityMappings(error);
    if (!entityMappings) {
        return false;
    }
    // Calling an empty std::function throws, so a caller without interest in progress may pass
    // one.
    const auto report = [&progress](float value) {
        if (progress) {
            progress(value);
        }
    };
    report(0.0f);
    // Removed tables go first, so an entity renamed only in case can be made.
    for (const auto& name : mapping.removedEntityNames()) {
        if (!connection.execute("DROP TABLE IF EXISTS " + SQLiteConnection::quoted(name),
                                "Cannot remove the table of " + name, error)) {
            return false;
        }
    }
    // The extra share stands for the metadata write: three entities give a total of 4 and reports
    // of 0.25, 0.5 and 0.75, and 1 comes only after the metadata is stored.
    const auto total = static_cast<float>(entityMappings->size() + 1);
    float done = 0;
    for (const auto& entityMapping : *entityMappings) {
        const auto& name = entityMapping.destination->name();
        // No source means a new, empty table. An unchanged entity runs no SQL and only counts
        // towards progress.
        if (!entityMapping.source) {
            if (!connection.execute(createTableSQL(name, *entityMapping.destination),
                                    "Cannot create the table of " + name, error)) {
                return false;
            }
        } else if (!entityMapping.unchanged) {
            // The order matters: the rows are copied while the source table still exists, and that
            // table is dropped before the rename because both may have the same name. A scratch
            // table already present under this name is dropped first, or CREATE TABLE would fail.
            const std::string scratch = kMigrationTablePrefix + name;
            if (!connection.execute("DROP TABLE IF EXISTS " + SQLiteConnection::quoted(scratch) + ";" +
                                        createTableSQL(scratch, *entityMapping.destination),
                                    "Cannot create the new table of " + name, error) ||
                !copyRows(connection, entityMapping, scratch, error) ||
                !connection.execute("DROP TABLE " + SQLiteConnection::quoted(entityMapping.source->name()) +
                                        ";ALTER TABLE " + SQLiteConnection::quoted(scratch) + " RENAME TO " +
                                        SQLiteConnection::quoted(name),
                                    "Cannot replace the table of " + name, error)) {
                return false;
            }
        }
        report(++done / total);
    }
    // Comes last, so the stored metadata describes the new layout only once the tables have it.
    if (!writeMetadata(connection, metadata, error)) {
        return false;
    }
    report(1.0f);
    return true;
}

}  // namespace platform::data
