/*
 * Runs queued functions with a limited number in flight. Adding an operation, changing the limit
 * and finishing an operation all lead to startAllowed(), which moves functions from waiting to the
 * start function while the limit allows. That function passes them to the worker pool or, for
 * main(), to the main queue, where runOperation() runs them. Started tasks share ownership of the
 * State, so it can outlive the queue object. Its mutex guards waiting, running and maxConcurrent.
 */
#include "platform/foundation/OperationQueue.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/DispatchQueueWorkerPool.h"
#include "platform/foundation/InternalException.h"
#include "platform/foundation/RunLoop.h"

namespace platform {

struct OperationQueue::State : std::enable_shared_from_this<State> {
    std::string name;
    // Where a started operation runs.
    std::function<void(std::function<void()>)> start;

    mutable std::mutex mutex;
    std::condition_variable finished;
    std::deque<std::function<void()>> waiting;
    // Counts operations from the moment they are handed to start, so one still waiting for a pool
    // thread already uses a place.
    std::size_t running = 0;
    int maxConcurrent = kDefaultMaxConcurrentOperationCount;

    // Starts waiting operations while the limit allows. REQUIRES: mutex held.
    void startAllowed() {
        // With a limit of 2 and three operations added to an idle queue, two start and the third
        // waits until Finish brings running down to 1.
        while (!waiting.empty() && (maxConcurrent < 0 || running < static_cast<std::size_t>(maxConcurrent))) {
            std::function<void()> operation = std::move(waiting.front());
            waiting.pop_front();
            ++running;
            // The mutex is held here, so start must only pass the work on: run in place, it would
            // reach Finish, which locks the same mutex.
            start([self = shared_from_this(), operation = std::move(operation)]() mutable {
                self->runOperation(std::move(operation));
            });
        }
    }

    void runOperation(std::function<void()> operation);
};

namespace {

// The operation queues whose operations the calling thread is running.
thread_local std::vector<const void*> tRunningOperationQueues;

}  // namespace

void OperationQueue::State::runOperation(std::function<void()> operation) {
    struct Finish {
        State* state;
        // Frees the place and starts the next operation under one lock, so a waiter cannot see the
        // queue as finished between the two.
        ~Finish() {
            tRunningOperationQueues.pop_back();
            std::lock_guard lock(state->mutex);
            --state->running;
            state->startAllowed();
            if (state->running == 0 && state->waiting.empty()) {
                state->finished.notify_all();
            }
        }
    };
    tRunningOperationQueues.push_back(this);
    Finish finish{this};
    operation();
    // Cleared by hand because a parameter would otherwise be destroyed after the local Finish has
    // run.
    operation = nullptr;  // what it captured goes before the queue counts it finished
}

OperationQueue::OperationQueue(std::string name) : state_(std::make_shared<State>()) {
    state_->name = std::move(name);
    state_->start = [](std::function<void()> work) { DispatchQueueWorkerPool::shared().submit(std::move(work)); };
}

OperationQueue::~OperationQueue() {
    cancelAllOperations();
    for (const void* running : tRunningOperationQueues) {
        if (running == state_.get()) {
            // Waiting would never end, since the calling operation cannot finish before this
            // destructor returns.
            return;  // the operations hold the state; they finish on their own
        }
    }
    std::unique_lock lock(state_->mutex);
    state_->finished.wait(lock, [this] { return state_->running == 0; });
}

OperationQueue& OperationQueue::main() {
    static auto* queue = [] {
        auto* q = new OperationQueue("main");
        q->onMainQueue_ = true;
        // With a limit of 1, the next operation is put on the main queue only when the previous
        // one has ended.
        q->state_->maxConcurrent = 1;
        q->state_->start = [](std::function<void()> work) { DispatchQueue::main()->async(std::move(work)); };
        return q;
    }();
    return *queue;
}

const std::string& OperationQueue::name() const { return state_->name; }

void OperationQueue::setMaxConcurrentOperationCount(int count) {
    if (count == 0) {
        throw InternalException("InternalInconsistencyException",
                                "an operation queue needs a maximum of at least one operation");
    }
    std::lock_guard lock(state_->mutex);
    state_->maxConcurrent = count < 0 ? kDefaultMaxConcurrentOperationCount : count;
    state_->startAllowed();
}

int OperationQueue::maxConcurrentOperationCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->maxConcurrent;
}

void OperationQueue::addOperation(std::function<void()> operation) {
    std::lock_guard lock(state_->mutex);
    state_->waiting.push_back(std::move(operation));
    state_->startAllowed();
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
    for (const void* running : tRunningOperationQueues) {
        if (running == state_.get()) {
            throw InternalException("InternalInconsistencyException",
                                    "an operation waited for its own queue to finish");
        }
    }
    if (onMainQueue_ && RunLoop::isMainThread()) {
        // Blocking on the condition variable would stop the very thread that has to run these
        // operations. The hour does not bound the wait, because the loop calls runUntil() again
        // whenever it gives false.
        while (!RunLoop::main().runUntil([this] { return operationCount() == 0; }, std::chrono::hours(1))) {
        }
        return;
    }
    std::unique_lock lock(state_->mutex);
    state_->finished.wait(lock, [this] { return state_->running == 0 && state_->waiting.empty(); });
}

void OperationQueue::cancelAllOperations() {
    std::deque<std::function<void()>> dropped;
    std::lock_guard lock(state_->mutex);
    dropped.swap(state_->waiting);
    if (state_->running == 0) {
        state_->finished.notify_all();
    }
    // `dropped` is declared first, so its operations are destroyed after the
    // lock is released.
}

std::size_t OperationQueue::operationCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->running + state_->waiting.size();
}

}  // namespace platform
