// A managed-object context of the private-queue kind: a scratch space of
// objects over a persistent store coordinator, whose work runs on its own
// serial queue.
//
// Every member runs synchronously on the context's queue and returns when
// it is done, so calls from many threads are serialised; performAndWait()
// groups several calls into one uninterrupted unit (calls made inside it
// run inline). Objects made by the context may be read from any thread
// (see ManagedObject).
//
// Changes (inserts, deletes, values set on fetched objects) stay in the
// context until save() writes them in one transaction, or rollback()
// discards them. Fetches and counts read the store as last saved: unsaved
// changes are not seen, and each fetch makes new objects.
//
// Thread-safety: every member may be called from any thread. Misuse (an
// entity or attribute the model lacks, a value of the wrong type) throws
// platform::InternalException out of the call (and out of performAndWait).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/data/FetchRequest.h"
#include "platform/data/ManagedObject.h"
#include "platform/data/PersistentStoreCoordinator.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Error.h"

namespace platform::data {

class ManagedObjectContext : public std::enable_shared_from_this<ManagedObjectContext> {
    struct ConstructorTag {
        explicit ConstructorTag() = default;
    };

public:
    // A context bound to `coordinator` with a serial queue of its own.
    static std::shared_ptr<ManagedObjectContext> makePrivateQueueContext(
        std::shared_ptr<PersistentStoreCoordinator> coordinator);

    ManagedObjectContext(ConstructorTag, std::shared_ptr<PersistentStoreCoordinator> coordinator);
    ManagedObjectContext(const ManagedObjectContext&) = delete;
    ManagedObjectContext& operator=(const ManagedObjectContext&) = delete;

    const std::shared_ptr<PersistentStoreCoordinator>& persistentStoreCoordinator() const { return coordinator_; }

    // Runs `work` on the context's queue, after the work queued before it
    // and alone, and returns when it has run; an exception it throws is
    // thrown here.
    void performAndWait(const std::function<void()>& work);

    // A new object of the entity, holding its attributes' default values,
    // inserted into the context. Throws kUnknownEntityException.
    std::shared_ptr<ManagedObject> insertNewObjectForEntityForName(const std::string& entityName);

    // The stored objects the request asks for; nothing with an error when
    // the store cannot be read.
    std::optional<std::vector<std::shared_ptr<ManagedObject>>> executeFetchRequest(const FetchRequest& request,
                                                                                   ErrorPtr* error = nullptr);
    // How many stored objects match; nothing with an error on failure.
    std::optional<std::uint64_t> countForFetchRequest(const FetchRequest& request, ErrorPtr* error = nullptr);

    // Marks `object` for deletion at the next save; an object inserted and
    // not saved yet is just dropped. Objects of other contexts are ignored.
    void deleteObject(const std::shared_ptr<ManagedObject>& object);

    bool hasChanges() const;

    // Writes every change in one transaction. On success returns true, and
    // inserted objects have their keys. On failure (a required attribute
    // without a value: ValidationFailed; the store refused) returns false
    // with an error, nothing is written and the changes stay in the
    // context, to be fixed and saved again or rolled back.
    bool save(ErrorPtr* error = nullptr);

    // Discards every unsaved change: inserted objects leave the context,
    // deleted ones stay, changed ones get their saved values back.
    void rollback();

private:
    friend class ManagedObject;
    void objectDidChange(std::shared_ptr<ManagedObject> object);
    bool saveOnQueue(ErrorPtr* error);

    const std::shared_ptr<PersistentStoreCoordinator> coordinator_;
    const std::shared_ptr<DispatchQueue> queue_;

    // Changes; written by the queue's work and by ManagedObject::setValue.
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<ManagedObject>> inserted_;
    std::vector<std::shared_ptr<ManagedObject>> updated_;
    std::vector<std::shared_ptr<ManagedObject>> deleted_;
};

}  // namespace platform::data
