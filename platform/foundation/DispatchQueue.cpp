/*
 * Work given to a queue ends up on the main run loop, on the shared worker pool or on the caller's
 * own thread, depending on the kind of queue. A serial queue keeps its order through a single
 * turn, the flag turnHeld_ guarded by mutex_, which passes between a pool worker draining the
 * items and threads blocked in sync(). Whoever gives up the turn hands it on, or clears the flag
 * when no items are left. A per-thread list of running queues lets sync() notice reentry, and one
 * background thread holds delayed work until it is due, then passes it to async().
 */
#include "platform/foundation/DispatchQueue.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <thread>
#include <utility>
#include <vector>

#include "platform/foundation/DispatchQueueWorkerPool.h"
#include "platform/foundation/RunLoop.h"

namespace platform {

namespace {

// The queues whose work the calling thread is running, innermost last.
thread_local std::vector<const DispatchQueue*> tRunningQueues;

// Pops on scope exit, also when the work throws, so the list mirrors the nesting: work on one
// queue that syncs onto a second has both listed until the inner call ends.
class RunningQueueScope {
public:
    explicit RunningQueueScope(const DispatchQueue* queue) { tRunningQueues.push_back(queue); }
    ~RunningQueueScope() { tRunningQueues.pop_back(); }
    RunningQueueScope(const RunningQueueScope&) = delete;
    RunningQueueScope& operator=(const RunningQueueScope&) = delete;
};

// One thread that hands delayed work to its queue when it comes due.
class DelayedDispatch {
public:
    static DelayedDispatch& shared() {
        // Leaked on purpose: its thread runs until the process ends.
        static auto* instance = new DelayedDispatch();
        return *instance;
    }

    void schedule(std::chrono::milliseconds delay, std::shared_ptr<DispatchQueue> queue, std::function<void()> work) {
        // A negative delay counts as zero, so such work is due at once.
        auto due = Clock::now() + std::max(delay, std::chrono::milliseconds::zero());
        std::lock_guard lock(mutex_);
        timers_.push_back(Timer{due, nextSequence_++, std::move(queue), std::move(work)});
        std::push_heap(timers_.begin(), timers_.end(), kLater);
        // The loop may be asleep until a later due time; waking it makes it look at the heap's
        // front again.
        changed_.notify_one();
    }

private:
    using Clock = std::chrono::steady_clock;
    struct Timer {
        Clock::time_point due;
        std::uint64_t sequence;
        std::shared_ptr<DispatchQueue> queue;
        std::function<void()> work;
    };
    // The standard heap functions keep the greatest element in front, so ordering by "later" puts
    // the earliest timer there. Of two timers due at the same instant, sequence 3 comes out before
    // sequence 4.
    static constexpr auto kLater = [](const Timer& a, const Timer& b) {
        return a.due != b.due ? a.due > b.due : a.sequence > b.sequence;
    };

    DelayedDispatch() {
        std::thread([this] { loop(); }).detach();
    }

    void loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (timers_.empty()) {
                changed_.wait(lock);
                continue;
            }
            // A copy: the heap may grow (and move) while the lock is released.
            Clock::time_point due = timers_.front().due;
            if (Clock::now() < due) {
                // Waking does not prove that the timer is due: with 500 ms left, a new 100 ms
                // timer ends this wait early, and the next pass waits for that one instead.
                changed_.wait_until(lock, due);
                continue;
            }
            std::pop_heap(timers_.begin(), timers_.end(), kLater);
            Timer timer = std::move(timers_.back());
            timers_.pop_back();
            lock.unlock();
            timer.queue->async(std::move(timer.work));
            // Drops what the timer still holds while the mutex is free. Left to the end of the
            // pass, a destructor that calls after() would block on the mutex this thread holds.
            timer = Timer{};
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Timer> timers_;
    std::uint64_t nextSequence_ = 0;
};

// Runs `work` and keeps what it throws for the thread waiting on it.
struct Completion {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::exception_ptr error;

    void run(const std::function<void()>& work) {
        std::exception_ptr caught;
        try {
            work();
        } catch (...) {
            caught = std::current_exception();
        }
        std::lock_guard lock(mutex);
        error = caught;
        finished = true;
        done.notify_all();
    }

    void wait() {
        std::unique_lock lock(mutex);
        // The flag covers work that finished before the wait began, as well as spurious wakeups.
        done.wait(lock, [this] { return finished; });
        if (error) {
            std::rethrow_exception(error);
        }
    }
};

}  // namespace

// A sync() caller waiting for a serial queue's turn.
struct DispatchQueue::SyncTurn {
    std::mutex mutex;
    std::condition_variable granted;
    bool isGranted = false;
};

DispatchQueue::DispatchQueue(ConstructorTag, Kind kind, std::string label) : kind_(kind), label_(std::move(label)) {}

std::shared_ptr<DispatchQueue> DispatchQueue::main() {
    static auto* queue =
        new std::shared_ptr<DispatchQueue>(std::make_shared<DispatchQueue>(ConstructorTag{}, Kind::Main, "main"));
    return *queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::global() {
    static auto* queue = new std::shared_ptr<DispatchQueue>(
        std::make_shared<DispatchQueue>(ConstructorTag{}, Kind::Concurrent, "global.default"));
    return *queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::serial(std::string label) {
    return std::make_shared<DispatchQueue>(ConstructorTag{}, Kind::Serial, std::move(label));
}

std::shared_ptr<DispatchQueue> DispatchQueue::concurrent(std::string label) {
    return std::make_shared<DispatchQueue>(ConstructorTag{}, Kind::Concurrent, std::move(label));
}

bool DispatchQueue::isCurrent() const {
    if (kind_ == Kind::Main) {
        return RunLoop::isMainThread();
    }
    // Searches the whole list, not just its last entry, because an outer queue's turn is still
    // held while its work syncs onto another queue.
    return std::find(tRunningQueues.begin(), tRunningQueues.end(), this) != tRunningQueues.end();
}

void DispatchQueue::async(std::function<void()> work) {
    switch (kind_) {
        case Kind::Main:
            RunLoop::main().post(std::move(work));
            return;
        case Kind::Concurrent:
            DispatchQueueWorkerPool::shared().submit([self = shared_from_this(), work = std::move(work)] {
                RunningQueueScope scope(self.get());
                work();
            });
            return;
        case Kind::Serial: {
            std::lock_guard lock(mutex_);
            items_.push_back(Item{std::move(work), nullptr});
            // Only the call that finds the turn free starts a worker; items added while the turn
            // is held wait for its holder.
            if (!turnHeld_) {
                turnHeld_ = true;
                DispatchQueueWorkerPool::shared().submit([self = shared_from_this()] { self->runSerialItems(); });
            }
            return;
        }
    }
}

void DispatchQueue::runSerialItems() {
    RunningQueueScope scope(this);
    std::unique_lock lock(mutex_);
    for (;;) {
        if (items_.empty()) {
            // Cleared under the same lock as the emptiness check, so a concurrent async() either
            // adds its item before the check or finds the turn free and starts a new worker.
            turnHeld_ = false;
            return;
        }
        Item item = std::move(items_.front());
        items_.pop_front();
        if (item.turn) {
            // The waiting sync() caller runs next, on its own thread, and
            // gives the turn back when done.
            lock.unlock();
            // turnHeld_ stays true across the handover, so nobody else can take the turn before
            // the woken caller runs.
            std::lock_guard turnLock(item.turn->mutex);
            item.turn->isGranted = true;
            item.turn->granted.notify_one();
            return;
        }
        lock.unlock();
        item.work();
        // Destroys the work's captures before locking again, since their destructors may submit to
        // this same queue.
        item = Item{};
        lock.lock();
    }
}

void DispatchQueue::releaseSerialTurn() {
    std::lock_guard lock(mutex_);
    if (items_.empty()) {
        turnHeld_ = false;
    } else {
        // The turn stays held and passes to a worker, so the sync() caller returns without running
        // other callers' items.
        DispatchQueueWorkerPool::shared().submit([self = shared_from_this()] { self->runSerialItems(); });
    }
}

void DispatchQueue::sync(std::function<void()> work) {
    switch (kind_) {
        case Kind::Main: {
            if (RunLoop::isMainThread()) {
                work();
                return;
            }
            // Shared with the posted closure, because the waiter can return while run() is still
            // releasing the mutex.
            auto completion = std::make_shared<Completion>();
            RunLoop::main().post([completion, work = std::move(work)] { completion->run(work); });
            completion->wait();
            return;
        }
        case Kind::Concurrent: {
            RunningQueueScope scope(this);
            work();
            return;
        }
        case Kind::Serial:
            break;
    }

    if (isCurrent()) {
        // This thread already holds the queue's turn: waiting would never end.
        work();
        return;
    }
    {
        std::unique_lock lock(mutex_);
        if (turnHeld_) {
            auto turn = std::make_shared<SyncTurn>();
            items_.push_back(Item{nullptr, turn});
            lock.unlock();
            std::unique_lock turnLock(turn->mutex);
            // The grant can arrive before this thread starts waiting, which is why the flag is
            // tested and not just the signal.
            turn->granted.wait(turnLock, [&] { return turn->isGranted; });
        } else {
            // A free turn is taken directly, without a worker; async() items arriving meanwhile
            // stay queued until the release.
            turnHeld_ = true;
        }
    }
    // Gives the turn back even when the work throws; otherwise later items would wait forever. It
    // is declared before the scope below, so this queue leaves the running list before its turn is
    // released.
    struct TurnRelease {
        DispatchQueue* queue;
        ~TurnRelease() { queue->releaseSerialTurn(); }
    } release{this};
    RunningQueueScope scope(this);
    work();
}

void DispatchQueue::after(std::chrono::milliseconds delay, std::function<void()> work) {
    if (kind_ == Kind::Main) {
        RunLoop::main().postAfter(delay, std::move(work));
    } else {
        DelayedDispatch::shared().schedule(delay, shared_from_this(), std::move(work));
    }
}

void dispatchAsyncMain(std::function<void()> work) { DispatchQueue::main()->async(std::move(work)); }

void dispatchAfter(std::chrono::milliseconds delay, const std::shared_ptr<DispatchQueue>& queue,
                   std::function<void()> work) {
    queue->after(delay, std::move(work));
}

}  // namespace platform
