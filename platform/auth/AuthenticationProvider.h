// Who answers the local-authentication service: the device's biometry and
// passcode, reduced to an interface the host installs. A host with a real
// authenticator (a fingerprint reader, a desktop's polkit agent) fills it;
// the default provider has no biometry and no passcode, so every policy
// answers "not available". Tests install a scripted one.
//
// Thread-safety: every implementation may be called from any thread without
// outside locking, also while one of its prompts is showing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/auth/LAError.h"

namespace platform {

// The authentication policies, with the platform's values.
enum class LAPolicy : std::int64_t {
    deviceOwnerAuthenticationWithBiometrics = 1,  // biometry only
    deviceOwnerAuthentication = 2,                // biometry or the device passcode
};

enum class LABiometryType : std::int64_t {
    none = 0,
    touchID = 1,
    faceID = 2,
};

// What the device offers at the moment of asking.
struct AuthenticationState {
    LABiometryType biometryType = LABiometryType::none;  // the sensor, enrolled or not
    bool biometryEnrolled = false;
    bool biometryLockedOut = false;
    bool passcodeSet = false;
};

// One prompt as the user would see it.
struct AuthenticationRequest {
    LAPolicy policy = LAPolicy::deviceOwnerAuthenticationWithBiometrics;
    std::string reason;                        // the text under the prompt's title
    std::optional<std::string> fallbackTitle;  // "" hides the fallback button; nothing: the default title
    std::optional<std::string> cancelTitle;    // nothing: the default title
};

class AuthenticationProvider {
public:
    using Reply = std::function<void(std::optional<LAErrorCode> failure)>;

    virtual ~AuthenticationProvider() = default;

    // What the device offers now. Any thread; must not block on a prompt.
    virtual AuthenticationState state() = 0;

    // Shows `request` to the user and calls `reply` exactly once, on any
    // thread (also before returning), with nothing when the user was
    // approved or the reason they were not. REQUIRES: the policy can be
    // evaluated under state() (the context checks that first).
    virtual void evaluate(const AuthenticationRequest& request, Reply reply) = 0;

    // The installed provider (the no-biometry one until a host installs
    // another); shared, so one replaced meanwhile stays alive for its callers.
    static std::shared_ptr<AuthenticationProvider> current();
    // Installs `provider` for the whole process; nullptr restores the default.
    static void setCurrent(std::shared_ptr<AuthenticationProvider> provider);
};

// Forwards every call to another provider, so a test or host overrides only
// what it needs.
class ForwardingAuthenticationProvider : public AuthenticationProvider {
public:
    explicit ForwardingAuthenticationProvider(std::shared_ptr<AuthenticationProvider> target)
        : target_(std::move(target)) {}

    AuthenticationState state() override { return target_->state(); }
    void evaluate(const AuthenticationRequest& request, Reply reply) override {
        target_->evaluate(request, std::move(reply));
    }

    const std::shared_ptr<AuthenticationProvider>& target() const { return target_; }

private:
    std::shared_ptr<AuthenticationProvider> target_;
};

// No biometry and no passcode: a machine without an authenticator.
class NoBiometryAuthenticationProvider : public AuthenticationProvider {
public:
    AuthenticationState state() override { return {}; }
    void evaluate(const AuthenticationRequest&, Reply reply) override { reply(LAErrorCode::biometryNotAvailable); }
};

}  // namespace platform
