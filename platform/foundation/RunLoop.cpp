/*
 * Runs queued callbacks on whichever thread drives the loop, out of two stores behind one mutex: a
 * first-in, first-out queue and a heap of delayed items. Posting and stopping change that state
 * and signal a condition variable; the driving calls take one item at a time through takeDueWork()
 * and run it with the mutex released, so an item may itself post, stop or drive the loop again. A
 * DriveScope at the top of each driving call claims the loop for the calling thread and records it
 * as the main thread.
 */
#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <utility>

#include <unistd.h>

#include "platform/foundation/InternalException.h"

namespace platform {

namespace {

// How often runUntil() looks at its predicate when nothing else wakes it.
constexpr std::chrono::milliseconds kPredicatePollInterval{2};

// Heap order: the earliest due time on top, ties by posting order.
constexpr auto kLater = [](const auto& a, const auto& b) {
    // The standard heap functions keep the greatest element in front, so the comparison is
    // reversed: a later item counts as smaller. Of two items due at the same time with sequences 1
    // and 2, sequence 1 comes out first.
    return a.due != b.due ? a.due > b.due : a.sequence > b.sequence;
};

// On Linux the initial thread's id equals the process id.
bool isProcessInitialThread() { return ::gettid() == ::getpid(); }

}  // namespace

// When a thread that drove the loop ends, its id may be reused by a new
// thread; the main thread then falls back to the process's initial thread.
class RunLoop::DriverExitWatch {
public:
    RunLoop* loop = nullptr;
    ~DriverExitWatch() {
        if (loop == nullptr) {
            return;
        }
        std::lock_guard lock(loop->mutex_);
        // Another thread may have driven the loop since; its claim must survive this thread's end,
        // so the id is compared first.
        if (loop->mainThreadKnown_ && loop->mainThread_ == std::this_thread::get_id()) {
            loop->mainThreadKnown_ = false;
        }
    }
};

// Marks the calling thread as the loop's driver for its lifetime.
class RunLoop::DriveScope {
public:
    explicit DriveScope(RunLoop& loop) : loop_(loop) {
        std::lock_guard lock(loop_.mutex_);
        auto self = std::this_thread::get_id();
        // driver_ keeps its last value after a drive ends, so it counts only while depth_ is above
        // zero. The throw comes before any member changes, and the destructor does not run for a
        // failed constructor, so depth_ stays balanced.
        if (loop_.depth_ > 0 && loop_.driver_ != self) {
            throw InternalException("InternalInconsistencyException",
                                    "the main run loop is being driven by another thread");
        }
        loop_.driver_ = self;
        loop_.mainThread_ = self;
        loop_.mainThreadKnown_ = true;
        ++loop_.depth_;
        // Built once per thread, on its first drive, and destroyed when that thread exits.
        static thread_local DriverExitWatch exitWatch;
        exitWatch.loop = &loop_;
    }
    ~DriveScope() {
        std::lock_guard lock(loop_.mutex_);
        --loop_.depth_;
    }
    DriveScope(const DriveScope&) = delete;
    DriveScope& operator=(const DriveScope&) = delete;

private:
    RunLoop& loop_;
};

RunLoop& RunLoop::main() {
    static auto* loop = new RunLoop();
    return *loop;
}

bool RunLoop::isMainThread() {
    RunLoop& loop = main();
    std::lock_guard lock(loop.mutex_);
    if (!loop.mainThreadKnown_) {
        return isProcessInitialThread();
    }
    return loop.mainThread_ == std::this_thread::get_id();
}

void RunLoop::post(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    ready_.push_back(std::move(work));
    changed_.notify_all();
}

void RunLoop::postAfter(std::chrono::milliseconds delay, std::function<void()> work) {
    auto due = Clock::now() + std::max(delay, std::chrono::milliseconds::zero());
    std::lock_guard lock(mutex_);
    // The sequence number is taken under the mutex, so numbers follow the order in which items
    // enter the heap.
    timers_.push_back(Timer{due, nextSequence_++, std::move(work)});
    std::push_heap(timers_.begin(), timers_.end(), kLater);
    changed_.notify_all();
}

void RunLoop::stop() {
    std::lock_guard lock(mutex_);
    stopRequested_ = true;
    changed_.notify_all();
}

std::function<void()> RunLoop::takeDueWork() {
    auto now = Clock::now();
    while (!timers_.empty() && timers_.front().due <= now) {
        // Moves the earliest timer to the back of the vector, where its work can be moved out
        // without disturbing the heap. Due timers join the ready queue behind items already
        // waiting there.
        std::pop_heap(timers_.begin(), timers_.end(), kLater);
        ready_.push_back(std::move(timers_.back().work));
        timers_.pop_back();
    }
    if (ready_.empty()) {
        return nullptr;
    }
    std::function<void()> work = std::move(ready_.front());
    ready_.pop_front();
    return work;
}

void RunLoop::waitForWork(std::unique_lock<std::mutex>& lock, Clock::time_point until) {
    if (!timers_.empty()) {
        until = std::min(until, timers_.front().due);
    }
    // The maximum time stands for no limit: with no timer pending either, the wait has no timeout.
    // The wait may also end for no reason, so callers must check the state again.
    if (until == Clock::time_point::max()) {
        changed_.wait(lock);
    } else {
        changed_.wait_until(lock, until);
    }
}

void RunLoop::run() {
    DriveScope scope(*this);
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stopRequested_) {
            // Clearing the flag makes one stop() end one run(); in nested runs the inner one
            // consumes it and the outer one goes on.
            stopRequested_ = false;
            return;
        }
        if (auto work = takeDueWork()) {
            lock.unlock();
            work();
            // Destroys the callable before the mutex is taken again: a captured object's
            // destructor might call post(), which would deadlock on the held mutex.
            work = nullptr;
            lock.lock();
            continue;
        }
        // Woken by new work, a timer or stop(); each is checked above.
        waitForWork(lock, Clock::time_point::max());
    }
}

bool RunLoop::runUntil(std::function<bool()> predicate, std::chrono::milliseconds timeout) {
    DriveScope scope(*this);
    auto start = Clock::now();
    // Compares the timeout with the time left on the clock before adding, so a huge value such as
    // milliseconds::max() becomes "no deadline" instead of overflowing.
    auto deadline = timeout >= std::chrono::duration_cast<std::chrono::milliseconds>(Clock::time_point::max() - start)
                        ? Clock::time_point::max()
                        : start + std::max(timeout, std::chrono::milliseconds::zero());
    if (predicate()) {
        return true;
    }
    std::unique_lock lock(mutex_);
    for (;;) {
        if (auto work = takeDueWork()) {
            lock.unlock();
            work();
            work = nullptr;
            if (predicate()) {
                return true;
            }
            lock.lock();
            continue;
        }
        auto now = Clock::now();
        // Reached only when nothing is due, so even a zero timeout lets the items already due run
        // first, unless the predicate holds sooner.
        if (now >= deadline) {
            lock.unlock();
            return predicate();
        }
        waitForWork(lock, std::min(deadline, now + kPredicatePollInterval));
        lock.unlock();
        if (predicate()) {
            return true;
        }
        lock.lock();
    }
}

std::size_t RunLoop::drain() {
    DriveScope scope(*this);
    std::size_t count = 0;
    std::unique_lock lock(mutex_);
    // The clock is read again for each item, so a timer that comes due while earlier items run is
    // included. stopRequested_ is left untouched for a later run().
    while (auto work = takeDueWork()) {
        lock.unlock();
        work();
        work = nullptr;
        ++count;
        lock.lock();
    }
    return count;
}

}  // namespace platform
