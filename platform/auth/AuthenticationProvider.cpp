/*
 * Keeps the process's one authentication provider in a mutex-guarded slot that starts with the
 * no-biometry default and is never set to null.
 */
#include "platform/auth/AuthenticationProvider.h"

#include <mutex>

namespace platform {

namespace {

struct Installed {
    std::mutex mutex;
    std::shared_ptr<AuthenticationProvider> provider;
};

// Never destroyed: replies may still reach it while the process exits.
Installed& installed() {
    static auto* shared = new Installed{{}, std::make_shared<NoBiometryAuthenticationProvider>()};
    return *shared;
}

}  // namespace

std::shared_ptr<AuthenticationProvider> AuthenticationProvider::current() {
    auto& slot = installed();
    std::lock_guard lock(slot.mutex);
    return slot.provider;
}

void AuthenticationProvider::setCurrent(std::shared_ptr<AuthenticationProvider> provider) {
    if (!provider) {
        provider = std::make_shared<NoBiometryAuthenticationProvider>();
    }
    auto& slot = installed();
    std::lock_guard lock(slot.mutex);
    // If nobody else holds the replaced provider, it is destroyed here under the lock, so its
    // destructor must not call current() or setCurrent().
    slot.provider = std::move(provider);
}

}  // namespace platform
