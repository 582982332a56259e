// The notification centre: parts of the library and the host announce
// events by name, and observers that registered for the name (and, if they
// chose, for one sender) receive them.
//
// Delivery is synchronous on the poster's thread for observers registered
// without a queue, and asynchronous on the observer's queue otherwise.
// Observers are called in the order they were added. A post goes to the
// observers registered when it starts: observers added during it are not
// called for it, observers removed during it are not called after their
// removal.
//
// Removal: when removeObserver() returns, the observer's block is not
// running on another thread and is never called again. This holds for
// queued deliveries too: one still waiting on the queue does nothing.
// (Because removeObserver() waits for a block running on another thread,
// do not call it while holding a lock that the block takes.) A block may
// remove its own observer. Tokens do not remove their observer when
// dropped; the centre keeps it until removeObserver().
//
// Thread-safety: every member may be called from any thread.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/DispatchQueue.h"

namespace platform {

struct Notification {
    std::string name;
    // The sender, compared by address only; may be null.
    const void* object = nullptr;
    // Null when the poster gave none.
    nlohmann::json userInfo;
    // Anything else the poster hands to its observers (e.g. a view object).
    std::any payload;
};

class NotificationCenter {
public:
    class Observer;
    using ObserverToken = std::shared_ptr<Observer>;

    // The process-wide centre (never destroyed).
    static NotificationCenter& defaultCenter();

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // Calls `block` for every notification named `name` (every name when
    // empty) from `sender` (any sender when null), on `queue` (synchronously
    // on the poster's thread when null). Answers the token to remove it with.
    // REQUIRES: block is callable.
    ObserverToken addObserver(std::string name, const void* sender, std::shared_ptr<DispatchQueue> queue,
                              std::function<void(const Notification&)> block);

    // Stops the observer as described above. Removing a null or an already
    // removed token does nothing.
    void removeObserver(const ObserverToken& token);

    void post(std::string name, const void* sender = nullptr, nlohmann::json userInfo = nullptr, std::any payload = {});
    void post(Notification notification);

private:
    std::mutex mutex_;
    std::vector<ObserverToken> observers_;
};

}  // namespace platform
