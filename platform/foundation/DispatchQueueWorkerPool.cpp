#include "platform/foundation/DispatchQueueWorkerPool.h"

#include <thread>
#include <utility>

namespace platform {

DispatchQueueWorkerPool& DispatchQueueWorkerPool::shared() {
    // Leaked on purpose: detached workers may outlive static destruction.
    static auto* pool = new DispatchQueueWorkerPool();
    return *pool;
}

void DispatchQueueWorkerPool::submit(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    work_.push_back(std::move(work));
    // Items already waiting will take the idle threads there are.
    if (work_.size() > idle_ && threads_ < kMaxThreads) {
        ++threads_;
        try {
            std::thread([this] { workerLoop(); }).detach();
        } catch (...) {
            --threads_;
            // The item stays queued for the threads that exist; with none at
            // all it could never run, so the caller must hear of it.
            if (threads_ == 0) {
                work_.pop_back();
                throw;
            }
        }
    }
    wake_.notify_one();
}

std::size_t DispatchQueueWorkerPool::threadCount() const {
    std::lock_guard lock(mutex_);
    return threads_;
}

void DispatchQueueWorkerPool::workerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (work_.empty()) {
            ++idle_;
            bool woke = wake_.wait_for(lock, kIdleTimeout, [this] { return !work_.empty(); });
            --idle_;
            if (!woke) {
                --threads_;
                return;
            }
        }
        std::function<void()> item = std::move(work_.front());
        work_.pop_front();
        lock.unlock();
        item();
        item = nullptr;  // what the work captured goes before the next item
        lock.lock();
    }
}

}  // namespace platform
