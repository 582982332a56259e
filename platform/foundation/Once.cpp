/*
 * Runs a function to completion once per flag: finished flags return without locking, and the
 * flag's mutex makes other threads wait out a run in progress.
 */
#include "platform/foundation/Once.h"

#include <algorithm>
#include <vector>

#include "platform/foundation/InternalException.h"

namespace platform {

namespace {

// The flags whose functions the calling thread is running.
thread_local std::vector<const OnceFlag*> tRunningFlags;

}  // namespace

void callOnce(OnceFlag& flag, const std::function<void()>& fn) {
    if (flag.isDone()) {
        return;
    }
    // Tested before locking, because a thread that locks a std::mutex it already holds has
    // undefined behaviour.
    if (std::find(tRunningFlags.begin(), tRunningFlags.end(), &flag) != tRunningFlags.end()) {
        throw InternalException("InternalInconsistencyException", "a once-only function called itself");
    }
    std::lock_guard lock(flag.mutex_);
    // Another thread may have finished the run while this one waited for the mutex.
    if (flag.done_.load(std::memory_order_relaxed)) {
        return;
    }
    tRunningFlags.push_back(&flag);
    struct Pop {
        ~Pop() { tRunningFlags.pop_back(); }
    } pop;
    fn();
    // Reached only when fn returns normally; the release store makes fn's writes visible to
    // threads that see true in isDone().
    flag.done_.store(true, std::memory_order_release);
}

}  // namespace platform
