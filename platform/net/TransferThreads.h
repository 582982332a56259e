// The threads that carry out URL-session transfers, one per running task.
// Finished threads are joined when the next one starts; at process exit
// every running transfer is told to stop and all threads are joined, so no
// transfer outlives the process's teardown. Internal to platform/net.
//
// Thread-safety: every member may be called from any thread.
#pragma once

#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::net_detail {

class TransferThreads {
public:
    static TransferThreads& shared();

    TransferThreads() = default;
    ~TransferThreads();
    TransferThreads(const TransferThreads&) = delete;
    TransferThreads& operator=(const TransferThreads&) = delete;

    // Runs `body` on a new thread. `stop` is called, from the exiting
    // thread, when the process ends while `body` still runs; it must make
    // `body` return soon. Once the process has begun to end, nothing is run.
    void start(std::function<void()> body, std::function<void()> stop);

private:
    struct Entry {
        std::thread thread;
        std::function<void()> stop;
        bool finished = false;
    };

    // REQUIRES: mutex_ held.
    std::vector<std::thread> takeFinishedLocked();

    std::mutex mutex_;
    std::list<Entry> entries_;
    bool closing_ = false;  // guarded by mutex_
};

}  // namespace platform::net_detail
