#include "platform/net/TransferThreads.h"

namespace platform::net_detail {

TransferThreads& TransferThreads::shared() {
    static TransferThreads threads;
    return threads;
}

TransferThreads::~TransferThreads() {
    std::vector<std::function<void()>> stops;
    {
        std::lock_guard lock(mutex_);
        // A transfer started from here on would outlive the joins below.
        closing_ = true;
        for (auto& entry : entries_) {
            if (!entry.finished && entry.stop) {
                stops.push_back(entry.stop);
            }
        }
    }
    for (auto& stop : stops) {
        stop();
    }
    std::list<Entry> entries;
    {
        std::lock_guard lock(mutex_);
        entries.swap(entries_);
    }
    for (auto& entry : entries) {
        if (entry.thread.joinable()) {
            entry.thread.join();
        }
    }
}

std::vector<std::thread> TransferThreads::takeFinishedLocked() {
    std::vector<std::thread> finished;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->finished) {
            finished.push_back(std::move(it->thread));
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
    return finished;
}

void TransferThreads::start(std::function<void()> body, std::function<void()> stop) {
    std::vector<std::thread> finished;
    {
        std::lock_guard lock(mutex_);
        if (closing_) {
            return;  // the process is ending: nothing new starts
        }
        finished = takeFinishedLocked();
        auto entry = entries_.insert(entries_.end(), Entry{});
        entry->stop = std::move(stop);
        // The entry's iterator stays valid until the entry is erased, which
        // happens only after `finished` is set below.
        entry->thread = std::thread([this, entry, body = std::move(body)]() mutable {
            body();
            body = nullptr;  // drop what the body holds before the thread is reaped
            std::lock_guard threadLock(mutex_);
            entry->finished = true;
            entry->stop = nullptr;
        });
    }
    // Threads that marked themselves finished are at most returning.
    for (auto& thread : finished) {
        thread.join();
    }
}

}  // namespace platform::net_detail
