/*
 * Answers camera permission questions through one process-wide provider in a mutex-guarded slot,
 * which setCurrent() keeps from becoming null. A request reaches the provider only while the
 * status is undetermined; otherwise the status itself decides the reply.
 */
#include "platform/auth/CameraAuthorization.h"

#include <atomic>
#include <mutex>

namespace platform {

namespace {

struct Installed {
    std::mutex mutex;
    std::shared_ptr<CameraAuthorizationProvider> provider;
};

// Never destroyed: replies may still reach it while the process exits.
Installed& installed() {
    static auto* shared = new Installed{{}, std::make_shared<NoCameraAuthorizationProvider>()};
    return *shared;
}

}  // namespace

std::shared_ptr<CameraAuthorizationProvider> CameraAuthorizationProvider::current() {
    auto& slot = installed();
    std::lock_guard lock(slot.mutex);
    return slot.provider;
}

void CameraAuthorizationProvider::setCurrent(std::shared_ptr<CameraAuthorizationProvider> provider) {
    if (!provider) {
        provider = std::make_shared<NoCameraAuthorizationProvider>();
    }
    auto& slot = installed();
    std::lock_guard lock(slot.mutex);
    slot.provider = std::move(provider);
}

AVAuthorizationStatus CameraAuthorization::authorizationStatusForVideo() {
    return CameraAuthorizationProvider::current()->authorizationStatus();
}

void CameraAuthorization::requestAccessForVideo(CameraAuthorizationProvider::Reply reply) {
    // One copy serves both calls, so a provider installed in between is not asked on the strength
    // of another's status.
    const auto provider = CameraAuthorizationProvider::current();
    const auto status = provider->authorizationStatus();
    if (status != AVAuthorizationStatus::notDetermined) {
        if (reply) {
            reply(status == AVAuthorizationStatus::authorized);
        }
        return;
    }
    // Shared, because std::function may copy the callback and the copies must see one flag.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    provider->requestAccess([answered, reply = std::move(reply)](bool granted) {
        // exchange() returns the old value: the first answer gets false and goes on, while a
        // second, even one from another thread at the same moment, gets true and stops.
        if (answered->exchange(true) || !reply) {
            return;
        }
        reply(granted);
    });
}

}  // namespace platform
