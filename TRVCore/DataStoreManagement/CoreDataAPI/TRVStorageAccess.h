// The record API: reads and writes the records of one entity of a Core Data
// model through a TRVCoreDataWrapper stack. Records are written from JSON
// dictionaries of attribute name to value (data as a binary JSON value or
// {"$data": "<base64>"}, dates as seconds since 1970) and read as the
// entity's managed objects, fully loaded.
//
// Every write, fetch and count is one synchronous unit of work on the
// context's private queue; the caller's thread waits for it. A unit that
// fails rolls the context back, so a failed save, or a record that throws
// half-way, leaves nothing behind for the next save.
//
// Failures: a failed save answers NO, a failed fetch none, a failed count
// 0; so does every call while the stack has no model or no store. Misuse
// throws platform::InternalException: the reasons below (name
// "TRVStorageManager") for a record that is not a dictionary and a sort
// term that is not a string, and the object store's named exceptions for
// an entity or attribute the model lacks or a value its type cannot take.
//
// Thread-safety: every member may be called from any thread. The entity
// name is read once at the start of each call.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TRVCore/DataStoreManagement/CoreDataAPI/TRVCoreDataWrapper.h"
#include "platform/data/FetchRequest.h"
#include "platform/data/ManagedObject.h"
#include "platform/data/Predicate.h"
#include "platform/data/SortDescriptor.h"
#include "platform/foundation/Guarded.h"

inline constexpr const char* kTRVStorageManagerExceptionName = "TRVStorageManager";
inline constexpr const char* kTRVRecordMustBeDictionary = "Record must be dictionary.";
inline constexpr const char* kTRVSortTermMustBeString = "Sort term must be string.";

class TRVStorageAccess {
public:
    using Record = std::shared_ptr<platform::data::ManagedObject>;
    using Records = std::vector<Record>;

    explicit TRVStorageAccess(std::shared_ptr<TRVCoreDataWrapper> coreDataStack);
    virtual ~TRVStorageAccess();
    TRVStorageAccess(const TRVStorageAccess&) = delete;
    TRVStorageAccess& operator=(const TRVStorageAccess&) = delete;

    std::shared_ptr<TRVCoreDataWrapper> coreDataStack() const;
    void setCoreDataStack(std::shared_ptr<TRVCoreDataWrapper> coreDataStack);
    std::string entityName() const;
    void setEntityName(std::string entityName);

    // A new access object of the same kind over the same stack, working on
    // `entityName`; the storage manager hands one to each entity.
    virtual std::shared_ptr<TRVStorageAccess> accessForEntity(const std::string& entityName) const;

    // Inserts: YES when the new records were saved (in one save).
    bool insertRecord(const nlohmann::json& record);
    bool insertRecords(const nlohmann::json& records);  // an array of dictionaries
    bool insertRecordWithDataPopulateBlock(const std::function<void(platform::data::ManagedObject&)>& populate);

    // Fetches: an empty array when nothing matches, none when the fetch
    // fails. Sort terms are an array of attribute names (or one name), all
    // in the one direction given.
    std::optional<Records> getAllRecords();
    std::optional<Records> getAllRecordsSorted(const nlohmann::json& sortTerms, bool ascending);
    std::optional<Records> getRecords(const std::optional<platform::data::Predicate>& predicate);
    std::optional<Records> getRecords(const std::optional<platform::data::Predicate>& predicate,
                                      const nlohmann::json& sortTerms, bool ascending);
    std::optional<Records> getRecordsWhereAttribute(const std::string& attribute, const nlohmann::json& value);
    std::optional<Records> getRecordsWhereAttribute(const std::string& attribute, const nlohmann::json& value,
                                                    const nlohmann::json& sortTerms, bool ascending);
    std::optional<Records> getRecordsByPredicate(
        const std::optional<platform::data::Predicate>& predicate,
        const std::optional<std::vector<platform::data::SortDescriptor>>& sortDescriptors);

    // Deletes: the matching records are fetched (one unit), then deleted and
    // saved (a second unit; another thread's write may fall between). YES
    // when the save succeeded, also with nothing to delete; NO when the
    // save or the fetch failed.
    bool deleteRecords(const std::optional<platform::data::Predicate>& predicate);
    bool deleteRecordsWhereAttribute(const std::string& attribute, const nlohmann::json& value);
    bool deleteAllRecords();
    // Deletes each record from the context without saving.
    void deleteRecordsManagedContext(const Records& records);

    // Counts; 0 when counting fails.
    std::int64_t getAllRecordCounts();
    std::uint64_t getRecordCounts(const std::optional<platform::data::Predicate>& predicate);
    std::uint64_t getRecordCountsAttribute(const std::string& attribute, const nlohmann::json& value);
    std::uint64_t getRecordsCountsByPredicate(const std::optional<platform::data::Predicate>& predicate);

    // Saves the context's changes (values set on fetched records) as one
    // unit; a failure is rolled back and otherwise ignored.
    void save();

    // Supporting operations.
    platform::data::FetchRequest getFetchRequestForPredicate(
        const std::optional<platform::data::Predicate>& predicate,
        const std::optional<std::vector<platform::data::SortDescriptor>>& sortDescriptors) const;
    std::vector<platform::data::SortDescriptor> getSortDiscriptor(const nlohmann::json& sortTerms,
                                                                  bool isAscending) const;
    platform::data::SortDescriptor sortDiscriptor(const nlohmann::json& sortTerm, bool ascending) const;
    // Checks the record, inserts a new record of the entity into the
    // context and sets each key's value on it. Null when the stack has no
    // context. REQUIRES: called inside a unit of work that rolls back on
    // failure (as the insert operations do).
    Record createRecordAndEnumerate(const nlohmann::json& record);

    static bool isString(const nlohmann::json& object) { return object.is_string(); }
    static bool isDictionary(const nlohmann::json& object) { return object.is_object(); }
    static bool isArray(const nlohmann::json& object) { return object.is_array(); }

private:
    std::shared_ptr<platform::data::ManagedObjectContext> context() const;
    // Runs `work` as one unit that saves at its end; false when the save
    // fails or there is no context. Rolls back on failure and on throw.
    bool writeUnit(const std::function<void(platform::data::ManagedObjectContext&)>& work);
    platform::data::Predicate equality(const std::string& attribute, const nlohmann::json& value) const;

    platform::Guarded<std::shared_ptr<TRVCoreDataWrapper>> coreDataStack_;
    platform::Guarded<std::string> entityName_;
};
