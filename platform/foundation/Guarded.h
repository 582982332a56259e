// A value behind its own mutex: live state that one queue writes while
// another reads it. Readers get a copy, never a reference, so nothing they
// hold can change under them; a read-modify-write runs as one step in with().
//
// Thread safety: every member may be called from any thread without outside
// locking. The function given to with() runs while the lock is held: it must
// not call back into the same Guarded (that deadlocks) and should not block or
// take a lock that a holder of another lock may wait for. Values are copied
// and replaced under the lock; a replaced value is destroyed after the lock is
// released, so a destructor that reads this Guarded again does not deadlock.
//
// REQUIRES: T is copyable (get()) and movable (set(), exchange()).
#pragma once

#include <functional>
#include <mutex>
#include <type_traits>
#include <utility>

namespace platform {

template <typename T>
class Guarded {
public:
    Guarded() = default;
    explicit Guarded(T value) : value_(std::move(value)) {}
    Guarded(const Guarded&) = delete;
    Guarded& operator=(const Guarded&) = delete;

    // A copy of the value as it is now.
    T get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }

    // Replaces the value.
    void set(T value) { exchange(std::move(value)); }

    // Replaces the value and returns the one it held, in one step.
    T exchange(T value) {
        std::lock_guard lock(mutex_);
        return std::exchange(value_, std::move(value));
    }

    // For a struct value: a copy of one member, and a replacement of one
    // member, each under the lock (the others stay as they are).
    template <typename M, typename C = T>
    requires std::is_same_v<C, T> M get(M C::*member)
    const {
        std::lock_guard lock(mutex_);
        return value_.*member;
    }

    template <typename M, typename C = T>
    requires std::is_same_v<C, T>
    void set(M C::*member, std::type_identity_t<M> value) {
        {
            std::lock_guard lock(mutex_);
            std::swap(value_.*member, value);
        }
        // `value` now holds the replaced member, released outside the lock.
    }

    // Runs f(value) under the lock and returns what f returns, by value (a
    // reference into the guarded value never leaves the lock).
    template <typename F>
    auto with(F&& f) {
        std::lock_guard lock(mutex_);
        return std::invoke(std::forward<F>(f), value_);
    }

    // The same with read access only.
    template <typename F>
    auto with(F&& f) const {
        std::lock_guard lock(mutex_);
        return std::invoke(std::forward<F>(f), std::as_const(value_));
    }

private:
    mutable std::mutex mutex_;
    T value_{};
};

}  // namespace platform
