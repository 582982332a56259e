/*
 * Keeps archives under string keys in one entity, taking the store's lock in each record
 * operation. Replacing works directly on the managed object context so that deletion and insertion
 * share one save; the other operations go through the storage access object. Write failures end in
 * the log, while reads hand back an empty result.
 */
#include "TRQMerchant/SupportingComponents/Persistence/TRQKeyedArchiveStore.h"

#include <nlohmann/json.hpp>

#include "TRVCore/DataStoreManagement/TRVStorageManager.h"
#include "TRVCore/Logger/RemoteLog.h"
#include "platform/data/Predicate.h"

TRQKeyedArchiveStore::TRQKeyedArchiveStore(std::string className, std::string entityName, std::string keyAttribute,
                                           std::string dataAttribute)
    : className_(std::move(className)),
      entityName_(std::move(entityName)),
      keyAttribute_(std::move(keyAttribute)),
      dataAttribute_(std::move(dataAttribute)) {}

std::shared_ptr<TRVStorageAccess> TRQKeyedArchiveStore::access() const {
    return TRVStorageManager::SQLiteStoreForEntity(entityName_);
}

void TRQKeyedArchiveStore::logFailure(std::string_view operation, std::string_view reason) const {
    RemoteErrorLog(className_, std::string(operation), entityName_ + " records: " + std::string(reason));
}

void TRQKeyedArchiveStore::replace(const std::string& key, const platform::Bytes& archive, bool replaceAll) {
    // The mutex is recursive, so a caller that already holds lock() for a read and write can enter
    // here again.
    auto guard = lock();
    auto access = this->access();
    auto stack = access->coreDataStack();
    auto context = stack ? stack->managedObjectContext(nullptr) : nullptr;
    if (!context) {
        logFailure("replace", "no store to save to");
        return;
    }
    // Left unset for `replaceAll`, so the fetch is not restricted to one key.
    std::optional<platform::data::Predicate> predicate;
    if (!replaceAll) {
        predicate = platform::data::Predicate::equalsJSON(keyAttribute_, key);
    }
    const auto request = access->getFetchRequestForPredicate(predicate, std::nullopt);
    bool saved = false;
    platform::ErrorPtr error;
    // The delete and the insert are one save, so a failing insert cannot
    // leave the key without its earlier record.
    context->performAndWait([&] {
        try {
            auto earlier = context->executeFetchRequest(request, &error);
            // A null result is a failed fetch, not an empty one. Nothing has been changed yet, so
            // there is nothing to roll back, and `saved` stays false for the logging below.
            if (!earlier) {
                return;
            }
            for (const auto& record : *earlier) {
                context->deleteObject(record);
            }
            auto record = context->insertNewObjectForEntityForName(entityName_);
            record->setJSONValue(keyAttribute_, key);
            record->setJSONValue(dataAttribute_, nlohmann::json::binary(archive));
            saved = context->save(&error);
        } catch (...) {
            // Deletions and the insertion may already be pending when something throws; they are
            // dropped before the exception goes on to the caller.
            context->rollback();
            throw;
        }
        // Without this, the refused changes would stay pending in the context and a later save
        // could write them.
        if (!saved) {
            context->rollback();
        }
    });
    if (!saved) {
        if (error) {
            TRVCoreDataWrapper::logError(*error);
        }
        logFailure("replace", error ? "not saved (" + error->domain() + " " + std::to_string(error->code()) + ")"
                                    : std::string("not saved"));
    }
}

void TRQKeyedArchiveStore::deleteForKey(const std::string& key) {
    auto guard = lock();
    auto access = this->access();
    // A key without records counts as already deleted, so it causes neither a delete call nor a
    // log line.
    if (access->getRecordCountsAttribute(keyAttribute_, key) == 0) {
        return;
    }
    if (!access->deleteRecordsWhereAttribute(keyAttribute_, key)) {
        logFailure("deleteForKey", "not deleted");
    }
}

void TRQKeyedArchiveStore::deleteAllRecords() {
    auto guard = lock();
    if (!access()->deleteAllRecords()) {
        logFailure("deleteAllRecords", "not deleted");
    }
}

std::optional<std::vector<platform::Bytes>> TRQKeyedArchiveStore::archivesForKey(const std::string& key) {
    auto guard = lock();
    auto records = access()->getRecordsWhereAttribute(keyAttribute_, key);
    // Both cases give no value, so a returned list has at least one element and callers may use
    // front().
    if (!records || records->empty()) {
        return std::nullopt;
    }
    std::vector<platform::Bytes> archives;
    archives.reserve(records->size());
    for (const auto& record : *records) {
        // A record without data still takes its place: three records give three entries, one of
        // them empty.
        archives.push_back(record->dataValue(dataAttribute_).value_or(platform::Bytes{}));
    }
    return archives;
}

std::vector<platform::Bytes> TRQKeyedArchiveStore::allArchives() {
    auto guard = lock();
    std::vector<platform::Bytes> archives;
    auto records = access()->getAllRecords();
    // A failed fetch looks the same to the caller as an entity without records.
    if (!records) {
        return archives;
    }
    archives.reserve(records->size());
    for (const auto& record : *records) {
        archives.push_back(record->dataValue(dataAttribute_).value_or(platform::Bytes{}));
    }
    return archives;
}
