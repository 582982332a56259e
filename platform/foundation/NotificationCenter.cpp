/*
 * Delivers named notifications by copying the observer list under the centre's lock, then calling
 * or queueing the matching blocks with that lock released. Every delivery goes through
 * Observer::deliver(), which counts itself in calls_ unless removed_ is already set. Removal takes
 * the observer off the list, sets removed_ and waits on idle_ until just the calling thread's own
 * calls remain, a number it reads from the thread-local tDelivering. The centre's mutex guards the
 * list; the observer's own mutex guards its flag and count.
 */
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>
#include <condition_variable>
#include <utility>

namespace platform {

class NotificationCenter::Observer {
public:
    Observer(std::string name, const void* sender, std::shared_ptr<DispatchQueue> queue,
             std::function<void(const Notification&)> block)
        : name_(std::move(name)), sender_(sender), queue_(std::move(queue)), block_(std::move(block)) {}

    bool matches(const Notification& notification) const {
        return (name_.empty() || name_ == notification.name) && (sender_ == nullptr || sender_ == notification.object);
    }

    const std::shared_ptr<DispatchQueue>& queue() const { return queue_; }

    // Calls the block unless the observer was removed.
    void deliver(const Notification& notification);
    // Marks the observer removed and waits for calls on other threads.
    void remove();

private:
    const std::string name_;
    const void* const sender_;
    const std::shared_ptr<DispatchQueue> queue_;
    const std::function<void(const Notification&)> block_;

    // Guards removed_ and calls_. It is not held while the block runs, so a block may post again
    // or remove its own observer.
    std::mutex mutex_;
    std::condition_variable idle_;
    bool removed_ = false;
    int calls_ = 0;  // blocks running now, on any thread
};

namespace {

// The observers whose blocks the calling thread is running (a block may
// post again, so one observer can appear more than once).
thread_local std::vector<const NotificationCenter::Observer*> tDelivering;

}  // namespace

void NotificationCenter::Observer::deliver(const Notification& notification) {
    {
        std::lock_guard lock(mutex_);
        if (removed_) {
            return;
        }
        // Counted under the same lock as the removed_ test, so remove() either sees this call and
        // waits for it, or this call sees the removal and stops.
        ++calls_;
    }
    tDelivering.push_back(this);
    struct Done {
        Observer* observer;
        // Being a destructor, this also runs when the block throws, so a later remove() does not
        // wait for a call that has ended.
        ~Done() {
            tDelivering.pop_back();
            std::lock_guard lock(observer->mutex_);
            --observer->calls_;
            observer->idle_.notify_all();
        }
    } done{this};
    block_(notification);
}

void NotificationCenter::Observer::remove() {
    // Calls this thread is making (the block removing itself) cannot end
    // before we return, so only wait for the others.
    auto own = static_cast<int>(std::count(tDelivering.begin(), tDelivering.end(), this));
    std::unique_lock lock(mutex_);
    removed_ = true;
    // If this thread is two calls deep in the block and another thread is in it once, calls_ is 3
    // and own is 2, so the wait ends when the other call does.
    idle_.wait(lock, [&] { return calls_ <= own; });
}

NotificationCenter& NotificationCenter::defaultCenter() {
    static auto* center = new NotificationCenter();
    return *center;
}

NotificationCenter::ObserverToken NotificationCenter::addObserver(std::string name, const void* sender,
                                                                  std::shared_ptr<DispatchQueue> queue,
                                                                  std::function<void(const Notification&)> block) {
    auto observer = std::make_shared<Observer>(std::move(name), sender, std::move(queue), std::move(block));
    std::lock_guard lock(mutex_);
    observers_.push_back(observer);
    return observer;
}

void NotificationCenter::removeObserver(const ObserverToken& token) {
    if (!token) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        std::erase(observers_, token);
    }
    // Called after the centre's lock is released: the wait lasts as long as a running block, and
    // that block may itself need the lock to post or add observers.
    token->remove();
}

void NotificationCenter::post(std::string name, const void* sender, nlohmann::json userInfo, std::any payload) {
    post(Notification{std::move(name), sender, std::move(userInfo), std::move(payload)});
}

void NotificationCenter::post(Notification notification) {
    std::vector<ObserverToken> snapshot;
    {
        std::lock_guard lock(mutex_);
        // The copied tokens keep the observers alive through the loop, even if one is removed
        // meanwhile.
        snapshot = observers_;
    }
    std::shared_ptr<const Notification> shared;
    for (const auto& observer : snapshot) {
        if (!observer->matches(notification)) {
            continue;
        }
        if (!observer->queue()) {
            observer->deliver(notification);
            continue;
        }
        if (!shared) {
            // Copied at the first queued observer and shared by the later ones; a post with
            // synchronous observers alone makes no copy.
            shared = std::make_shared<const Notification>(notification);
        }
        observer->queue()->async([observer, shared] { observer->deliver(*shared); });
    }
}

}  // namespace platform
