// Whether this app may use the camera for video, as the platform's capture
// device answers it: the current authorization status, and a request that
// asks the person once. The answers come from a CameraAuthorizationProvider
// the host installs (a desktop's camera portal, a kiosk's policy); the
// default provider has no camera to offer, so the status is restricted and
// every request is refused. Tests install a scripted one.
//
// Thread-safety: every member may be called from any thread without outside
// locking; a provider's replies may come on any thread, also before
// requestAccess() returns, and callers that touch the interface hop to the
// main queue themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

// The authorization states, with the platform's values.
enum class AVAuthorizationStatus : std::int64_t {
    notDetermined = 0,  // the person has not been asked yet
    restricted = 1,     // a policy forbids it; the person cannot change it
    denied = 2,         // the person refused
    authorized = 3,
};

class CameraAuthorizationProvider {
public:
    using Reply = std::function<void(bool granted)>;

    virtual ~CameraAuthorizationProvider() = default;

    // The status now. Any thread; must not block on a prompt.
    virtual AVAuthorizationStatus authorizationStatus() = 0;

    // Asks the person and calls `reply` exactly once, on any thread (also
    // before returning), with whether access was granted; the status
    // afterwards says the same. REQUIRES: authorizationStatus() is
    // notDetermined (CameraAuthorization checks that first).
    virtual void requestAccess(Reply reply) = 0;

    // The installed provider (the no-camera one until a host installs
    // another); shared, so one replaced meanwhile stays alive for its callers.
    static std::shared_ptr<CameraAuthorizationProvider> current();
    // Installs `provider` for the whole process; nullptr restores the default.
    static void setCurrent(std::shared_ptr<CameraAuthorizationProvider> provider);
};

// Forwards every call to another provider, so a test or host overrides only
// what it needs.
class ForwardingCameraAuthorizationProvider : public CameraAuthorizationProvider {
public:
    explicit ForwardingCameraAuthorizationProvider(std::shared_ptr<CameraAuthorizationProvider> target)
        : target_(std::move(target)) {}

    AVAuthorizationStatus authorizationStatus() override { return target_->authorizationStatus(); }
    void requestAccess(Reply reply) override { target_->requestAccess(std::move(reply)); }

    const std::shared_ptr<CameraAuthorizationProvider>& target() const { return target_; }

private:
    std::shared_ptr<CameraAuthorizationProvider> target_;
};

// No camera this app may use: a machine without one, or a host that offers
// none.
class NoCameraAuthorizationProvider : public CameraAuthorizationProvider {
public:
    AVAuthorizationStatus authorizationStatus() override { return AVAuthorizationStatus::restricted; }
    void requestAccess(Reply reply) override { reply(false); }
};

// The service the library calls: the capture device's authorization for
// video, answered by the installed provider.
class CameraAuthorization {
public:
    CameraAuthorization() = delete;

    static AVAuthorizationStatus authorizationStatusForVideo();

    // Calls `reply` exactly once, on any thread (also before returning),
    // with whether the app may use the camera. Only a status that is not
    // determined yet shows the person a prompt; any other status answers at
    // once without asking (authorized: true; restricted, denied: false).
    // A provider that answers twice is heard once; an empty `reply` is
    // allowed (the prompt still shows).
    static void requestAccessForVideo(CameraAuthorizationProvider::Reply reply);
};

}  // namespace platform
