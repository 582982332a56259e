// Keychain tests: a fresh sandbox (so the default keychain backend starts
// empty), the default backend installed, and a scripted local
// authentication with Touch ID enrolled.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/security/Keychain.h"
#include "tests/support/SandboxFixture.h"
#include "tests/support/ScriptedAuthentication.h"

namespace testsupport {

// How many items of a class the installed keychain backend holds.
std::size_t storedItemCount(platform::KeychainItemClass itemClass);

class KeychainFixture : public SandboxTest {
protected:
    KeychainFixture() { platform::Keychain::setBackend(nullptr); }
    ~KeychainFixture() override { platform::Keychain::setBackend(nullptr); }

    static std::size_t itemCount(platform::KeychainItemClass itemClass) { return storedItemCount(itemClass); }

    std::shared_ptr<ScriptedAuthenticationProvider> authentication_ =
        std::make_shared<ScriptedAuthenticationProvider>();
    ScopedAuthenticationProvider installedAuthentication_{authentication_};
};

// One completion's value, handed from any thread to the test's thread.
template <class T>
class Awaited {
public:
    void set(T value) {
        std::lock_guard lock(mutex_);
        ++calls_;
        value_ = std::move(value);
        changed_.notify_all();
    }
    // The value once set (nothing after five seconds).
    std::optional<T> wait() {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(5), [&] { return value_.has_value(); });
        return value_;
    }
    int calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<T> value_;
    int calls_ = 0;
};

}  // namespace testsupport
