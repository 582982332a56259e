// Once-only initialization: callOnce(flag, fn) runs fn the first time it is
// called with `flag`; every other caller waits until that run is over.
// If fn throws, the exception reaches its caller and the flag stays unset,
// so the next call tries again. fn calling callOnce with its own flag is a
// programming error and throws InternalException instead of hanging.
//
// A OnceFlag is constant-initialized, so a static flag is ready before any
// code runs.
//
// Thread-safety: callOnce may be called from any thread.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>

namespace platform {

class OnceFlag {
public:
    constexpr OnceFlag() noexcept = default;
    OnceFlag(const OnceFlag&) = delete;
    OnceFlag& operator=(const OnceFlag&) = delete;

    // True once a call has completed.
    bool isDone() const noexcept { return done_.load(std::memory_order_acquire); }

private:
    friend void callOnce(OnceFlag& flag, const std::function<void()>& fn);

    std::atomic<bool> done_{false};
    std::mutex mutex_;
};

void callOnce(OnceFlag& flag, const std::function<void()>& fn);

}  // namespace platform
