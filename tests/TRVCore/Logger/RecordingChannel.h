// A channel that keeps what it is given, for tests of the logger.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "TRVCore/Logger/KLGLoggerImpl/KLGBaseChannel.h"

// Publishing fills two parallel lists, the original messages and their decorated texts. One mutex
// guards both, and the readers return copies, so a test can look at them while messages still
// arrive.
class RecordingChannel : public KLGBaseChannel {
public:
    void publish(const std::shared_ptr<KLGLogMessage>& message) override {
        // Decorates before taking the lock, so the lock is held only to store the results.
        const auto decorated = applyMessageDecoration(message);
        std::lock_guard lock(mutex_);
        received_.push_back(message);
        texts_.push_back(decorated->logMessage());
        changed_.notify_all();
    }

    // Returns true at count or more, so it can't rule out extra messages, and false when the
    // timeout passes first.
    bool waitForCount(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return texts_.size() >= count; });
    }

    std::vector<std::string> texts() const {
        std::lock_guard lock(mutex_);
        return texts_;
    }

    std::vector<std::shared_ptr<KLGLogMessage>> received() const {
        std::lock_guard lock(mutex_);
        return received_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::shared_ptr<KLGLogMessage>> received_;
    std::vector<std::string> texts_;
};
