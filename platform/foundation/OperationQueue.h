// Operation queues: run submitted operations with at most a set number at
// once, on the shared worker pool (or, for main(), on the main queue).
// Operations start in the order they were added.
//
// Destroying a queue drops the operations that have not started and waits
// for the running ones to finish (unless it is destroyed from one of its own
// operations, which then finish on their own). Operations must not throw:
// on the pool an exception ends the process.
//
// Thread-safety: every member may be called from any thread.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace platform {

class OperationQueue {
public:
    // No limit of the queue's own: operations start at once and are bounded
    // only by the worker pool (DispatchQueueWorkerPool::kMaxThreads).
    static constexpr int kDefaultMaxConcurrentOperationCount = -1;

    explicit OperationQueue(std::string name = {});
    ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    // The queue whose operations run one at a time on the main queue
    // (never destroyed).
    static OperationQueue& main();

    const std::string& name() const;

    // A negative count means kDefaultMaxConcurrentOperationCount. Raising
    // it starts waiting operations at once; lowering it lets running ones
    // finish. Throws InternalException for 0, which could never run anything.
    void setMaxConcurrentOperationCount(int count);
    int maxConcurrentOperationCount() const;

    // Queues `operation`; it starts when fewer than the maximum are running.
    void addOperation(std::function<void()> operation);

    // Returns when no operation is waiting or running, including operations
    // added meanwhile. On main() called from the main thread, it drives the
    // run loop until then. Throws InternalException when called from one of
    // this queue's own operations (it would wait for itself).
    void waitUntilAllOperationsAreFinished();

    // Drops the operations that have not started; running ones go on.
    void cancelAllOperations();

    // Operations waiting or running.
    std::size_t operationCount() const;

private:
    struct State;
    std::shared_ptr<State> state_;
    bool onMainQueue_ = false;
};

}  // namespace platform
