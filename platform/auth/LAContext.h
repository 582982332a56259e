// An authentication context, as the platform's local-authentication service
// gives one: it tells which biometry the device has and whether a policy can
// be evaluated now, and shows the prompt of a policy through the installed
// AuthenticationProvider. The keychain takes a context to show its own
// prompt before it releases an item under biometric access control.
//
// Replies never come on the main queue: they run on replyQueue(), a serial
// queue of the service, so a caller that touches the interface hops to the
// main queue itself.
//
// Thread-safety: every member may be called from any thread. Contexts are
// shared by shared_ptr; a context dropped while a prompt shows still replies.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/auth/AuthenticationProvider.h"
#include "platform/auth/LAError.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Guarded.h"

namespace platform {

class LAContext {
    struct ConstructorTag {
        explicit ConstructorTag() = default;
    };

public:
    using Reply = std::function<void(bool success, std::optional<Error> error)>;

    static std::shared_ptr<LAContext> create();
    explicit LAContext(ConstructorTag) {}
    LAContext(const LAContext&) = delete;
    LAContext& operator=(const LAContext&) = delete;

    // Whether `policy` can be evaluated now. On false, `error` (when given)
    // receives why: invalidContext after invalidate(); for the biometrics
    // policy biometryNotAvailable, passcodeNotSet, biometryNotEnrolled or
    // biometryLockout, in that order of checks; for the device-owner policy
    // passcodeNotSet (a locked-out biometry does not stop it). On true the
    // error is reset to nothing. Sets biometryType().
    bool canEvaluatePolicy(LAPolicy policy, std::optional<Error>* error);

    // The device's biometry as the latest canEvaluatePolicy() saw it; none
    // before the first one.
    LABiometryType biometryType() const;

    // Shows the prompt of `policy` with `reason` and this context's titles,
    // and calls `reply` exactly once on replyQueue(): (true, nothing) when
    // approved, else (false, the error). A policy that cannot be evaluated
    // replies at once with canEvaluatePolicy()'s error; invalidate() answers
    // a prompt still showing with appCancel.
    void evaluatePolicy(LAPolicy policy, std::string reason, Reply reply);

    // "" hides the fallback button; nothing keeps the default title.
    void setLocalizedFallbackTitle(std::optional<std::string> title);
    std::optional<std::string> localizedFallbackTitle() const;
    // Nothing keeps the default cancel title.
    void setLocalizedCancelTitle(std::optional<std::string> title);
    std::optional<std::string> localizedCancelTitle() const;

    // Ends this context: prompts still showing reply appCancel, and every
    // later check or evaluation fails with invalidContext.
    void invalidate();
    bool isInvalidated() const;

    // Where every reply of every context runs.
    static const std::shared_ptr<DispatchQueue>& replyQueue();

private:
    struct Pending;
    // A prompt shows both.
    struct Titles {
        std::optional<std::string> fallback;
        std::optional<std::string> cancel;
    };
    // Queues the reply of `pending` unless it was answered already.
    static void finish(const std::shared_ptr<Pending>& pending, std::optional<LAErrorCode> failure);
    // REQUIRES: mutex_ held. The failure of `policy` under `state`, if any.
    std::optional<LAErrorCode> checkLocked(LAPolicy policy, const AuthenticationState& state) const;

    Guarded<Titles> titles_;
    Guarded<LABiometryType> biometryType_{LABiometryType::none};
    // Guards the two below: a prompt is listed only while the context is
    // not invalidated, so invalidate() answers every prompt it lets show.
    mutable std::mutex mutex_;
    bool invalidated_ = false;
    std::vector<std::shared_ptr<Pending>> pending_;
};

using LAContextPtr = std::shared_ptr<LAContext>;

}  // namespace platform
