// The process-wide pool of worker threads behind the global queue, serial
// queues and operation queues. Queues own no threads of their own, so
// creating thousands of them costs memory, not threads.
//
// The pool grows on demand: when work arrives and no thread is idle, it
// starts another thread, up to kMaxThreads; threads that stay idle for
// kIdleTimeout end. Growing keeps work that blocks on other queued work
// (a sync onto another queue, a semaphore) from starving the pool, as long
// as fewer than kMaxThreads items block at once.
//
// Work must not throw: an exception escaping work on a worker ends the
// process, as an uncaught exception does on any thread.
//
// Thread-safety: every member may be called from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace platform {

class DispatchQueueWorkerPool {
public:
    static constexpr std::size_t kMaxThreads = 64;
    static constexpr std::chrono::milliseconds kIdleTimeout{5000};

    // The one pool. It is never destroyed, so work still running at process
    // exit never meets a destroyed pool.
    static DispatchQueueWorkerPool& shared();

    DispatchQueueWorkerPool(const DispatchQueueWorkerPool&) = delete;
    DispatchQueueWorkerPool& operator=(const DispatchQueueWorkerPool&) = delete;

    // Runs `work` on a worker thread soon, in submission order among waiting
    // items (items run concurrently once started).
    // REQUIRES: work is callable.
    void submit(std::function<void()> work);

    // The number of worker threads alive now.
    std::size_t threadCount() const;

private:
    DispatchQueueWorkerPool() = default;
    void workerLoop();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> work_;
    std::size_t threads_ = 0;
    std::size_t idle_ = 0;
};

}  // namespace platform
