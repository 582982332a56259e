// Dispatch queues: where work runs. Three kinds:
//  - the main queue, whose work runs on the main run loop (RunLoop.h) in
//    order, on the thread driving it;
//  - concurrent queues (the global default-priority queue, or one made with
//    a label), whose work runs on the shared worker pool, many at once;
//  - serial queues, whose work runs on the shared worker pool one item at a
//    time, in submission order. A serial queue owns no thread.
//
// A queue is kept alive by its owners and by work submitted to it that has
// not yet run, so a queue dropped by its owner still runs what it was given.
// Work must not throw: on the main queue the exception leaves the run-loop
// call that ran it; elsewhere it ends the process (an uncaught exception).
//
// Thread-safety: every member may be called from any thread.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
    struct ConstructorTag {
        explicit ConstructorTag() = default;
    };

public:
    enum class Kind { Main, Concurrent, Serial };

    // The main queue (never destroyed).
    static std::shared_ptr<DispatchQueue> main();
    // The global concurrent queue of default priority (never destroyed).
    static std::shared_ptr<DispatchQueue> global();
    // A new serial queue named `label`.
    static std::shared_ptr<DispatchQueue> serial(std::string label);
    // A new concurrent queue named `label`, sharing the worker pool.
    static std::shared_ptr<DispatchQueue> concurrent(std::string label);

    DispatchQueue(ConstructorTag, Kind kind, std::string label);
    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    // Queues `work` and returns at once.
    void async(std::function<void()> work);

    // Runs `work` on this queue and returns when it has run; an exception it
    // throws is thrown here. On a serial queue it runs after the work queued
    // before it and exclusively, on the calling thread. On a concurrent
    // queue it runs at once on the calling thread. On the main queue it runs
    // inline when called on the main thread, else it is posted to the run
    // loop and the caller waits until the driving thread has run it (so it
    // waits for as long as nobody drives the loop).
    // Called from work that is running on this serial queue, or from work
    // that such work is waiting on through sync(), it runs `work` inline
    // instead of deadlocking.
    void sync(std::function<void()> work);

    // Queues `work` once `delay` has passed; never early, and work with the
    // same due time keeps its submission order.
    void after(std::chrono::milliseconds delay, std::function<void()> work);

    const std::string& label() const { return label_; }
    Kind kind() const { return kind_; }

    // True while called from work running on this queue, including work run
    // through sync() from it. For the main queue: true on the main thread.
    bool isCurrent() const;

private:
    struct SyncTurn;
    struct Item {
        std::function<void()> work;
        std::shared_ptr<SyncTurn> turn;  // set for a waiting sync() caller
    };

    // Runs this serial queue's items on a worker until it is empty or hands
    // its turn to a sync() caller. REQUIRES: the caller holds the turn.
    void runSerialItems();
    // Gives up the turn held by a sync() caller. REQUIRES: the turn is held.
    void releaseSerialTurn();

    const Kind kind_;
    const std::string label_;

    // Serial queues only.
    std::mutex mutex_;
    std::deque<Item> items_;
    bool turnHeld_ = false;  // someone runs for the queue; true whenever items_ is not empty
};

// Sugar for DispatchQueue::main()->async(work).
void dispatchAsyncMain(std::function<void()> work);
// Sugar for queue->after(delay, work).
void dispatchAfter(std::chrono::milliseconds delay, const std::shared_ptr<DispatchQueue>& queue,
                   std::function<void()> work);

}  // namespace platform
