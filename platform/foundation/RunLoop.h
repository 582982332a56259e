// The main run loop: the one place where main-queue work runs. All user
// interface work and every callback the library hands to the host is posted
// here, and runs on whichever thread drives the loop: a host calls run() on
// its main thread; a test calls runUntil() or drain() on its own thread and
// so decides exactly when main-queue work happens.
//
// The main thread is the thread that most recently drove the loop (run,
// runUntil or drain). Before any thread has driven it, and after that
// thread has ended, the main thread is the process's initial thread (the
// one that entered main()).
//
// Only one thread drives the loop at a time; the driving thread may drive it
// again from inside main-queue work (nesting), another thread may not.
// Work must not throw; if it does, the exception leaves the run(),
// runUntil() or drain() call that ran it, and the rest of the queue stays.
//
// Thread-safety: post(), postAfter(), stop() and isMainThread() may be called
// from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

class RunLoop {
public:
    // The process's main run loop. Never destroyed, so work posted at
    // process exit finds it alive.
    static RunLoop& main();

    // True on the main thread as defined above.
    static bool isMainThread();

    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // Queues `work` to run after what is queued already.
    void post(std::function<void()> work);
    // Queues `work` to run once `delay` has passed; work with the same due
    // time runs in the order it was posted. It never runs early.
    void postAfter(std::chrono::milliseconds delay, std::function<void()> work);

    // Runs work as it comes (and delayed work when due), waiting when there
    // is none, until stop() is called. A stop() made while no run() is
    // running is kept and ends the next run() before it runs anything.
    // Throws InternalException when another thread is driving the loop.
    void run();
    // Ends the innermost run() on the driving thread, after the item it is
    // running. Does not affect runUntil() or drain().
    void stop();

    // Runs work (and delayed work when due) until `predicate` holds, then
    // answers true; answers predicate() when `timeout` has passed. The
    // predicate is checked first, after every item and at least every few
    // milliseconds, so it may watch state that other threads change.
    // Throws InternalException when another thread is driving the loop.
    bool runUntil(std::function<bool()> predicate, std::chrono::milliseconds timeout);

    // Runs everything that is due now, including work that this work posts,
    // without waiting for work that is not due yet. Answers how many items ran.
    // Throws InternalException when another thread is driving the loop.
    std::size_t drain();

private:
    using Clock = std::chrono::steady_clock;
    struct Timer {
        Clock::time_point due;
        std::uint64_t sequence;
        std::function<void()> work;
    };
    class DriveScope;
    class DriverExitWatch;

    RunLoop() = default;

    // Moves due timers to the ready queue and takes the first ready item;
    // empty when nothing is due. REQUIRES: mutex_ held.
    std::function<void()> takeDueWork();
    // Waits until new work, a stop, the next timer or `until`, whichever is
    // first. REQUIRES: `lock` holds mutex_.
    void waitForWork(std::unique_lock<std::mutex>& lock, Clock::time_point until);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> ready_;
    std::vector<Timer> timers_;  // a min-heap on (due, sequence)
    std::uint64_t nextSequence_ = 0;
    bool stopRequested_ = false;
    std::thread::id driver_;  // guarded by mutex_, meaningful while depth_ > 0
    int depth_ = 0;
    // The thread that last drove the loop, while it lives. Guarded by mutex_.
    bool mainThreadKnown_ = false;
    std::thread::id mainThread_;
};

}  // namespace platform
