/*
 * Tracks unsaved inserts, updates and deletes in three lists and writes them through the
 * coordinator. Work on the context runs on its serial queue, but the lists also need a mutex,
 * because ManagedObject::setValue() reports changes from whatever thread it is called on, without
 * using the queue. Where both locks are held, the context's mutex is taken before an object's
 * lock, and that order must be kept to avoid deadlock. A save works on copies of the lists and
 * clears the written entries only once the store has accepted them, so a failed save leaves the
 * changes pending.
 */
#include "platform/data/ManagedObjectContext.h"

#include <algorithm>
#include <unordered_set>

#include "platform/data/ObjectStoreError.h"
#include "platform/foundation/InternalException.h"

namespace platform::data {

namespace {

using Objects = std::vector<std::shared_ptr<ManagedObject>>;

// Compares pointers, not contents, and does nothing when the object is not in the list. The order
// of the rest is kept.
void removeFrom(Objects& objects, const std::shared_ptr<ManagedObject>& object) {
    objects.erase(std::remove(objects.begin(), objects.end(), object), objects.end());
}

// Removes from `objects` the ones in `done` (compared by identity).
void removeAll(Objects& objects, const Objects& done) {
    if (done.empty()) {
        return;
    }
    // A set keeps this linear: a save may hand back thousands of objects.
    const std::unordered_set<const ManagedObject*> doneSet = [&done] {
        std::unordered_set<const ManagedObject*> set;
        set.reserve(done.size());
        for (const auto& object : done) {
            set.insert(object.get());
        }
        return set;
    }();
    // Objects that joined the list while the save was running are not in the set, so they stay, in
    // their old order.
    objects.erase(std::remove_if(objects.begin(), objects.end(),
                                 [&doneSet](const auto& object) { return doneSet.count(object.get()) != 0; }),
                  objects.end());
}

// The first required attribute without a value, or nullptr.
const AttributeDescription* missingRequired(const EntityDescription& entity,
                                            const std::vector<AttributeValue>& values) {
    // Position i in `values` belongs to attribute i of the entity. The pointer returned points
    // into the entity and is valid only as long as the entity is.
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!entity.attributes()[i].optional && isNull(values[i])) {
            return &entity.attributes()[i];
        }
    }
    return nullptr;
}

}  // namespace

std::shared_ptr<ManagedObjectContext> ManagedObjectContext::makePrivateQueueContext(
    std::shared_ptr<PersistentStoreCoordinator> coordinator) {
    // The constructor is public so that make_shared can reach it, while the private tag keeps
    // other code from calling it. The context must be owned by a shared_ptr, since its objects are
    // given weak_from_this().
    return std::make_shared<ManagedObjectContext>(ConstructorTag(), std::move(coordinator));
}

ManagedObjectContext::ManagedObjectContext(ConstructorTag, std::shared_ptr<PersistentStoreCoordinator> coordinator)
    : coordinator_(std::move(coordinator)), queue_(DispatchQueue::serial("com.fendrel.platform.data.context")) {
    // Refused here so that the other members can use the coordinator without checking it.
    if (!coordinator_) {
        throw InternalException(kUnknownEntityException, "A context needs a coordinator");
    }
}

void ManagedObjectContext::performAndWait(const std::function<void()>& work) { queue_->sync(work); }

std::shared_ptr<ManagedObject> ManagedObjectContext::insertNewObjectForEntityForName(const std::string& entityName) {
    std::shared_ptr<ManagedObject> object;
    queue_->sync([&] {
        auto entity = coordinator_->managedObjectModel()->entity(entityName);
        if (!entity) {
            throw InternalException(kUnknownEntityException, "The model has no entity \"" + entityName + "\"");
        }
        // Defaults are gathered in attribute order, the order in which the object indexes its
        // values. A required attribute without a default is allowed for now and is only caught by
        // save().
        std::vector<AttributeValue> defaults;
        for (const auto& attribute : entity->attributes()) {
            defaults.push_back(attribute.defaultValue);
        }
        // Uses plain new because the constructor is private and open to this class as a friend,
        // which make_shared is not. The object has no key until a save gives it one.
        object = std::shared_ptr<ManagedObject>(new ManagedObject(entity, weak_from_this(), std::nullopt, defaults));
        // Marked before it is listed: deleteObject() goes by this flag to decide whether to look
        // in inserted_.
        object->setInserted(true);
        std::lock_guard lock(mutex_);
        inserted_.push_back(object);
    });
    return object;
}

std::optional<std::vector<std::shared_ptr<ManagedObject>>> ManagedObjectContext::executeFetchRequest(
    const FetchRequest& request, ErrorPtr* error) {
    std::optional<std::vector<std::shared_ptr<ManagedObject>>> result;
    queue_->sync([&] {
        auto rows = coordinator_->fetchRows(request, error);
        if (!rows) {
            return;
        }
        auto entity = coordinator_->managedObjectModel()->entity(request.entityName);
        // Made before the loop, so a fetch that matches no rows gives an empty list, while a
        // failed one gives nothing.
        result.emplace();
        result->reserve(rows->size());
        for (auto& row : *rows) {
            // A fetched object starts with its key and without the inserted flag, which is what
            // lets its first setValue() report a change.
            result->push_back(std::shared_ptr<ManagedObject>(
                new ManagedObject(entity, weak_from_this(), row.primaryKey, std::move(row.values))));
        }
    });
    return result;
}

std::optional<std::uint64_t> ManagedObjectContext::countForFetchRequest(const FetchRequest& request, ErrorPtr* error) {
    std::optional<std::uint64_t> result;
    queue_->sync([&] { result = coordinator_->countRows(request, error); });
    return result;
}

void ManagedObjectContext::deleteObject(const std::shared_ptr<ManagedObject>& object) {
    if (!object) {
        return;
    }
    queue_->sync([&] {
        // Also covers objects already detached, such as those deleted by an earlier save or
        // dropped by a rollback.
        if (!object->belongsTo(this)) {
            return;
        }
        std::lock_guard lock(mutex_);
        // The store has never seen this object, so forgetting it is enough and no delete is
        // written.
        if (object->isInserted()) {
            removeFrom(inserted_, object);
            object->detach();
            return;
        }
        // The flag keeps a second call from listing the object twice. Once marked, it leaves
        // updated_, so the save writes a delete for it and no update.
        if (!object->isDeleted()) {
            object->setDeleted(true);
            removeFrom(updated_, object);
            deleted_.push_back(object);
        }
    });
}

bool ManagedObjectContext::hasChanges() const {
    // Takes the mutex but not the queue, so it does not wait for running work. During a save it
    // still answers true until the written entries are cleared.
    std::lock_guard lock(mutex_);
    return !inserted_.empty() || !updated_.empty() || !deleted_.empty();
}

void ManagedObjectContext::objectDidChange(std::shared_ptr<ManagedObject> object) {
    std::lock_guard lock(mutex_);
    // Deleted objects are passed over, as their row is to be removed anyway, and the search keeps
    // an object from being listed twice.
    if (!object->isDeleted() && std::find(updated_.begin(), updated_.end(), object) == updated_.end()) {
        updated_.push_back(std::move(object));
    }
}

bool ManagedObjectContext::save(ErrorPtr* error) {
    bool saved = false;
    queue_->sync([&] { saved = saveOnQueue(error); });
    return saved;
}

bool ManagedObjectContext::saveOnQueue(ErrorPtr* error) {
    Objects inserted;
    Objects updated;
    Objects deleted;
    {
        // Copied rather than swapped out, so that returning early loses nothing. The mutex is then
        // released, which lets other threads go on setting values during the write.
        std::lock_guard lock(mutex_);
        inserted = inserted_;
        updated = updated_;
        deleted = deleted_;
    }
    PersistentStoreCoordinator::ChangeSet changes;
    // Returns false so that the loops can report the first missing value and leave in one step.
    // This happens before the coordinator is called, so nothing has been written.
    const auto invalid = [error](const ManagedObject& object, const AttributeDescription& attribute) {
        setError(error, makeObjectStoreError(ObjectStoreErrorCode::ValidationFailed,
                                             "The attribute \"" + attribute.name + "\" of \"" + object.entityName() +
                                                 "\" needs a value"));
        return false;
    };
    // Insert i of the change set is made from inserted[i]; the keys are handed out by that
    // position further down. values() gives a copy, which later sets do not alter.
    for (const auto& object : inserted) {
        auto values = object->values();
        if (const auto* missing = missingRequired(object->entity(), values)) {
            return invalid(*object, *missing);
        }
        changes.inserts.push_back({object->entity_, std::move(values)});
    }
    for (const auto& object : updated) {
        auto values = object->values();
        if (const auto* missing = missingRequired(object->entity(), values)) {
            return invalid(*object, *missing);
        }
        // The key can be read unchecked: store() reports only objects that have one, and objects
        // put back on the list after a save have received theirs.
        changes.updates.push_back({object->entity_, *object->primaryKey(), std::move(values)});
    }
    for (const auto& object : deleted) {
        changes.deletes.push_back({object->entity_, *object->primaryKey()});
    }
    // With nothing to write the save succeeds without calling the coordinator.
    if (changes.empty()) {
        return true;
    }
    auto keys = coordinator_->saveChanges(changes, error);
    if (!keys) {
        return false;
    }
    // Collects objects that were set again during the write. If "A" was written while another
    // thread set "B", didSave() returns true and the object is listed once more, so the next save
    // writes "B".
    Objects changedAgain;
    for (std::size_t i = 0; i < inserted.size(); ++i) {
        // The written values become the objects' saved state; the change
        // set is not read again.
        if (inserted[i]->didSave((*keys)[i], std::move(changes.inserts[i].values))) {
            changedAgain.push_back(inserted[i]);
        }
    }
    for (std::size_t i = 0; i < updated.size(); ++i) {
        if (updated[i]->didSave(std::nullopt, std::move(changes.updates[i].values))) {
            changedAgain.push_back(updated[i]);
        }
    }
    for (const auto& object : deleted) {
        // From here on, changes to these objects are no longer reported and deleting them again is
        // ignored.
        object->detach();
    }
    std::lock_guard lock(mutex_);
    removeAll(inserted_, inserted);
    removeAll(updated_, updated);
    removeAll(deleted_, deleted);
    // Must follow the removals above; an object put back earlier would be taken out again with the
    // written ones.
    for (auto& object : changedAgain) {
        if (std::find(updated_.begin(), updated_.end(), object) == updated_.end()) {
            updated_.push_back(std::move(object));
        }
    }
    return true;
}

void ManagedObjectContext::rollback() {
    queue_->sync([&] {
        Objects inserted;
        Objects updated;
        Objects deleted;
        {
            // The lists are emptied in one step under the mutex, and the objects are then reset
            // without holding it.
            std::lock_guard lock(mutex_);
            inserted.swap(inserted_);
            updated.swap(updated_);
            deleted.swap(deleted_);
        }
        for (const auto& object : inserted) {
            object->detach();
        }
        for (const auto& object : updated) {
            // Uses the saved copy the object carries, so the store is not read. It also clears the
            // changed flag, so the next set is reported again.
            object->revert();
        }
        for (const auto& object : deleted) {
            object->setDeleted(false);
        }
    });
}

}  // namespace platform::data
