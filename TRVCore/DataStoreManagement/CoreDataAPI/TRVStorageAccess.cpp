/*
 * Turns JSON records, sort terms and attribute matches into object-store work on one entity. The
 * saving writes go through writeUnit, which runs a change on the context's queue and then saves it
 * or rolls it back; reads build a fetch request first and run it on the same queue. The shorter
 * fetch, delete and count calls translate their arguments and end in getRecordsByPredicate,
 * deleteRecords or getRecordsCountsByPredicate. The context is taken from the current stack at
 * each use, and a null one is handled before any work starts.
 */
#include "TRVCore/DataStoreManagement/CoreDataAPI/TRVStorageAccess.h"

#include "platform/foundation/InternalException.h"

namespace {

[[noreturn]] void raise(const char* reason) {
    throw platform::InternalException(kTRVStorageManagerExceptionName, reason);
}

// A failure can come without an error object; nothing is logged then.
void logFailure(const platform::ErrorPtr& error) {
    if (error) {
        TRVCoreDataWrapper::logError(*error);
    }
}

}  // namespace

TRVStorageAccess::TRVStorageAccess(std::shared_ptr<TRVCoreDataWrapper> coreDataStack)
    : coreDataStack_(std::move(coreDataStack)) {}

TRVStorageAccess::~TRVStorageAccess() = default;

// Returns a shared pointer by value, so the stack stays alive for the caller even if
// setCoreDataStack replaces it meanwhile.
std::shared_ptr<TRVCoreDataWrapper> TRVStorageAccess::coreDataStack() const { return coreDataStack_.get(); }

void TRVStorageAccess::setCoreDataStack(std::shared_ptr<TRVCoreDataWrapper> coreDataStack) {
    coreDataStack_.set(std::move(coreDataStack));
}

std::string TRVStorageAccess::entityName() const { return entityName_.get(); }

void TRVStorageAccess::setEntityName(std::string entityName) { entityName_.set(std::move(entityName)); }

std::shared_ptr<TRVStorageAccess> TRVStorageAccess::accessForEntity(const std::string& entityName) const {
    // Makes a plain TRVStorageAccess; a derived kind has to override this to hand out its own
    // type, as TRVSQLiteStorageAccess does.
    auto access = std::make_shared<TRVStorageAccess>(coreDataStack());
    access->setEntityName(entityName);
    return access;
}

std::shared_ptr<platform::data::ManagedObjectContext> TRVStorageAccess::context() const {
    auto stack = coreDataStack();
    if (!stack) {
        return nullptr;
    }
    // The stack logs what went wrong while opening; a damaged store it
    // replaced does not stop this call.
    return stack->managedObjectContext(nullptr);
}

// performAndWait returns after the lambda has run, which is why the lambda may capture locals by
// reference and `saved` can be read afterwards. There are three ways out: a good save gives true,
// a failed save is rolled back, logged and gives false, and an exception from `work` is rolled
// back and rethrown.
bool TRVStorageAccess::writeUnit(const std::function<void(platform::data::ManagedObjectContext&)>& work) {
    auto context = this->context();
    if (!context) {
        return false;
    }
    bool saved = false;
    context->performAndWait([&] {
        try {
            work(*context);
        } catch (...) {
            // Objects inserted before the throw are still pending in the context. If the third of
            // five records has a bad value, this drops the first two as well, which the next save
            // would otherwise write.
            context->rollback();
            throw;
        }
        platform::ErrorPtr error;
        saved = context->save(&error);
        if (!saved) {
            context->rollback();
            logFailure(error);
        }
    });
    return saved;
}

// MARK: - Inserts

TRVStorageAccess::Record TRVStorageAccess::createRecordAndEnumerate(const nlohmann::json& record) {
    if (!isDictionary(record)) {
        raise(kTRVRecordMustBeDictionary);
    }
    auto context = this->context();
    if (!context) {
        return nullptr;
    }
    auto object = context->insertNewObjectForEntityForName(entityName());
    // An empty dictionary skips this loop and still yields a new record, with no attribute set
    // here.
    for (const auto& [key, value] : record.items()) {
        object->setJSONValue(key, value);
    }
    // The record is only pending at this point; the enclosing unit's save stores it.
    return object;
}

bool TRVStorageAccess::insertRecord(const nlohmann::json& record) {
    // Checked before the unit starts, so a bad record throws without a context being asked for.
    // createRecordAndEnumerate checks again for those who call it directly.
    if (!isDictionary(record)) {
        raise(kTRVRecordMustBeDictionary);
    }
    return writeUnit([&](platform::data::ManagedObjectContext&) { createRecordAndEnumerate(record); });
}

bool TRVStorageAccess::insertRecords(const nlohmann::json& records) {
    // Checked up front, so a bad element inserts nothing.
    if (!isArray(records)) {
        raise(kTRVRecordMustBeDictionary);
    }
    for (const auto& record : records) {
        if (!isDictionary(record)) {
            raise(kTRVRecordMustBeDictionary);
        }
    }
    // One save covers the whole array, so the records are stored together or not at all. An empty
    // array passes the checks above and still runs a save, whose result is returned.
    return writeUnit([&](platform::data::ManagedObjectContext&) {
        for (const auto& record : records) {
            createRecordAndEnumerate(record);
        }
    });
}

bool TRVStorageAccess::insertRecordWithDataPopulateBlock(
    const std::function<void(platform::data::ManagedObject&)>& populate) {
    // Read before the unit is queued, so a setEntityName on another thread during the wait does
    // not change which entity gets the record.
    const auto entity = entityName();
    return writeUnit([&](platform::data::ManagedObjectContext& context) {
        auto object = context.insertNewObjectForEntityForName(entity);
        // An empty function is allowed and leaves the new record as the context made it; calling
        // one would throw std::bad_function_call.
        if (populate) {
            populate(*object);
        }
    });
}

// MARK: - Fetches

platform::data::FetchRequest TRVStorageAccess::getFetchRequestForPredicate(
    const std::optional<platform::data::Predicate>& predicate,
    const std::optional<std::vector<platform::data::SortDescriptor>>& sortDescriptors) const {
    // A missing predicate is passed on as missing and selects every record of the entity; missing
    // sort descriptors become an empty list.
    return {entityName(), predicate, sortDescriptors.value_or(std::vector<platform::data::SortDescriptor>{})};
}

platform::data::SortDescriptor TRVStorageAccess::sortDiscriptor(const nlohmann::json& sortTerm, bool ascending) const {
    if (!isString(sortTerm)) {
        raise(kTRVSortTermMustBeString);
    }
    return {sortTerm.get<std::string>(), ascending};
}

// Null and an empty array give no descriptors, and "date" gives one. ["date", "name"] with
// isAscending false gives two descending descriptors in that order, so the name only decides
// between equal dates. Anything else, such as a number, alone or inside the array, reaches
// sortDiscriptor and throws.
std::vector<platform::data::SortDescriptor> TRVStorageAccess::getSortDiscriptor(const nlohmann::json& sortTerms,
                                                                                bool isAscending) const {
    std::vector<platform::data::SortDescriptor> descriptors;
    if (sortTerms.is_null()) {
        return descriptors;
    }
    if (!isArray(sortTerms)) {
        descriptors.push_back(sortDiscriptor(sortTerms, isAscending));
        return descriptors;
    }
    for (const auto& term : sortTerms) {
        descriptors.push_back(sortDiscriptor(term, isAscending));
    }
    return descriptors;
}

std::optional<TRVStorageAccess::Records> TRVStorageAccess::getRecordsByPredicate(
    const std::optional<platform::data::Predicate>& predicate,
    const std::optional<std::vector<platform::data::SortDescriptor>>& sortDescriptors) {
    const auto request = getFetchRequestForPredicate(predicate, sortDescriptors);
    auto context = this->context();
    if (!context) {
        return std::nullopt;
    }
    std::optional<Records> records;
    context->performAndWait([&] {
        platform::ErrorPtr error;
        // The result stays nullopt on failure, apart from the empty list of a fetch that matched
        // nothing; deleteRecords relies on that difference.
        records = context->executeFetchRequest(request, &error);
        if (!records) {
            logFailure(error);
        }
    });
    return records;
}

std::optional<TRVStorageAccess::Records> TRVStorageAccess::getAllRecords() {
    return getRecordsByPredicate(std::nullopt, std::nullopt);
}

std::optional<TRVStorageAccess::Records> TRVStorageAccess::getAllRecordsSorted(const nlohmann::json& sortTerms,
                                                                               bool ascending) {
    // The terms are converted before the fetch begins, so a bad term throws without touching the
    // store.
    return getRecordsByPredicate(std::nullopt, getSortDiscriptor(sortTerms, ascending));
}

std::optional<TRVStorageAccess::Records> TRVStorageAccess::getRecords(
    const std::optional<platform::data::Predicate>& predicate) {
    return getRecordsByPredicate(predicate, std::nullopt);
}

std::optional<TRVStorageAccess::Records> TRVStorageAccess::getRecords(
    const std::optional<platform::data::Predicate>& predicate, const nlohmann::json& sortTerms, bool ascending) {
    return getRecordsByPredicate(predicate, getSortDiscriptor(sortTerms, ascending));
}

platform::data::Predicate TRVStorageAccess::equality(const std::string& attribute, const nlohmann::json& value) const {
    return platform::data::Predicate::equalsJSON(attribute, value);
}

std::optional<TRVStorageAccess::Records> TRVStorageAccess::getRecordsWhereAttribute(const std::string& attribute,
                                                                                    const nlohmann::json& value) {
    return getRecords(equality(attribute, value));
}

std::optional<TRVStorageAccess::Records> TRVStorageAccess::getRecordsWhereAttribute(const std::string& attribute,
                                                                                    const nlohmann::json& value,
                                                                                    const nlohmann::json& sortTerms,
                                                                                    bool ascending) {
    return getRecords(equality(attribute, value), sortTerms, ascending);
}

// MARK: - Deletes

void TRVStorageAccess::deleteRecordsManagedContext(const Records& records) {
    // Does not enter the context's queue and does not save. deleteRecords calls it inside
    // writeUnit, which supplies both; any other caller has to do the same.
    auto context = this->context();
    if (!context) {
        return;
    }
    for (const auto& record : records) {
        context->deleteObject(record);
    }
}

bool TRVStorageAccess::deleteRecords(const std::optional<platform::data::Predicate>& predicate) {
    // A fetch that failed is not "nothing to delete".
    auto records = getRecords(predicate);
    if (!records) {
        return false;
    }
    // Works on the list fetched above, so a matching record inserted since then stays. An empty
    // list still runs the save.
    return writeUnit([&](platform::data::ManagedObjectContext&) { deleteRecordsManagedContext(*records); });
}

bool TRVStorageAccess::deleteRecordsWhereAttribute(const std::string& attribute, const nlohmann::json& value) {
    return deleteRecords(equality(attribute, value));
}

bool TRVStorageAccess::deleteAllRecords() { return deleteRecords(std::nullopt); }

// MARK: - Counts

std::uint64_t TRVStorageAccess::getRecordsCountsByPredicate(const std::optional<platform::data::Predicate>& predicate) {
    const auto request = getFetchRequestForPredicate(predicate, std::nullopt);
    auto context = this->context();
    if (!context) {
        return 0;
    }
    std::optional<std::uint64_t> count;
    context->performAndWait([&] {
        platform::ErrorPtr error;
        count = context->countForFetchRequest(request, &error);
        if (!count) {
            logFailure(error);
        }
    });
    // A result of 0 therefore does not prove that nothing matches. Where that matters, a fetch
    // tells the two cases apart.
    return count.value_or(0);
}

std::int64_t TRVStorageAccess::getAllRecordCounts() {
    return static_cast<std::int64_t>(getRecordsCountsByPredicate(std::nullopt));
}

std::uint64_t TRVStorageAccess::getRecordCounts(const std::optional<platform::data::Predicate>& predicate) {
    return getRecordsCountsByPredicate(predicate);
}

std::uint64_t TRVStorageAccess::getRecordCountsAttribute(const std::string& attribute, const nlohmann::json& value) {
    return getRecordsCountsByPredicate(equality(attribute, value));
}

// MARK: - Save

void TRVStorageAccess::save() {
    // Empty work is enough because writeUnit saves whatever is pending in the context, not just
    // what its own work changed. The rollback after a failed save is as wide: it drops all of
    // those pending changes.
    writeUnit([](platform::data::ManagedObjectContext&) {});
}
