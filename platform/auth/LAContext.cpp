/*
 * Turns the installed provider's device state into policy answers, and its prompts into replies.
 * Checking and prompting both take a state snapshot before locking, then judge it with
 * checkLocked(). Each evaluation wraps its reply in a Pending held by the provider's callback and,
 * while the prompt is listed, by the context. The provider's answer and invalidate() both end in
 * finish(), where the first to arrive decides the result.
 */
#include "platform/auth/LAContext.h"

#include <atomic>
#include <utility>

namespace platform {

// Shared by the context's list and the provider's callback. The reply is touched after setup only
// by the caller that turns `answered` to true, so it needs no lock.
struct LAContext::Pending {
    std::atomic<bool> answered{false};
    Reply reply;
};

std::shared_ptr<LAContext> LAContext::create() { return std::make_shared<LAContext>(ConstructorTag{}); }

const std::shared_ptr<DispatchQueue>& LAContext::replyQueue() {
    // Never destroyed: replies may be queued while the process exits.
    static const auto* queue =
        new std::shared_ptr<DispatchQueue>(DispatchQueue::serial("com.fendrel.platform.auth.reply"));
    return *queue;
}

void LAContext::finish(const std::shared_ptr<Pending>& pending, std::optional<LAErrorCode> failure) {
    // The exchange tests and sets in one step: the first caller sees false and goes on, a later or
    // racing one sees true and leaves.
    if (pending->answered.exchange(true)) {
        return;
    }
    auto reply = std::move(pending->reply);
    // Queued rather than called here, because evaluatePolicy() may call finish() with mutex_ held;
    // a reply that used the context directly would then deadlock.
    replyQueue()->async([reply = std::move(reply), failure] {
        if (failure) {
            reply(false, laError(*failure));
        } else {
            reply(true, std::nullopt);
        }
    });
}

std::optional<LAErrorCode> LAContext::checkLocked(LAPolicy policy, const AuthenticationState& state) const {
    if (invalidated_) {
        return LAErrorCode::invalidContext;
    }
    if (policy == LAPolicy::deviceOwnerAuthentication) {
        if (!state.passcodeSet) {
            return LAErrorCode::passcodeNotSet;
        }
        return std::nullopt;
    }
    // The first failing check wins: with biometry present but neither passcode nor enrollment, the
    // answer is passcodeNotSet.
    if (state.biometryType == LABiometryType::none) {
        return LAErrorCode::biometryNotAvailable;
    }
    if (!state.passcodeSet) {
        return LAErrorCode::passcodeNotSet;
    }
    if (!state.biometryEnrolled) {
        return LAErrorCode::biometryNotEnrolled;
    }
    if (state.biometryLockedOut) {
        return LAErrorCode::biometryLockout;
    }
    return std::nullopt;
}

bool LAContext::canEvaluatePolicy(LAPolicy policy, std::optional<Error>* error) {
    const AuthenticationState state = AuthenticationProvider::current()->state();
    biometryType_.set(state.biometryType);
    std::optional<LAErrorCode> failure;
    {
        std::lock_guard lock(mutex_);
        failure = checkLocked(policy, state);
    }
    if (error != nullptr) {
        *error = failure ? std::optional<Error>(laError(*failure)) : std::nullopt;
    }
    return !failure;
}

LABiometryType LAContext::biometryType() const { return biometryType_.get(); }

void LAContext::evaluatePolicy(LAPolicy policy, std::string reason, Reply reply) {
    auto provider = AuthenticationProvider::current();
    const AuthenticationState state = provider->state();
    auto pending = std::make_shared<Pending>();
    pending->reply = std::move(reply);
    {
        // The check and the listing share one lock, so invalidate() comes either before, failing
        // the check, or after, finding the prompt listed.
        std::lock_guard lock(mutex_);
        if (auto failure = checkLocked(policy, state)) {
            finish(pending, failure);
            return;
        }
        // Answered prompts leave the list here, so it stays as short as the
        // prompts showing.
        std::erase_if(pending_, [](const auto& entry) { return entry->answered.load(); });
        pending_.push_back(pending);
    }
    Titles titles = titles_.get();
    AuthenticationRequest request;
    request.policy = policy;
    request.reason = std::move(reason);
    request.fallbackTitle = std::move(titles.fallback);
    request.cancelTitle = std::move(titles.cancel);
    // The callback captures `pending` and not the context, so the context may be gone when the
    // answer comes.
    provider->evaluate(request, [pending](std::optional<LAErrorCode> failure) { finish(pending, failure); });
}

void LAContext::setLocalizedFallbackTitle(std::optional<std::string> title) {
    titles_.set(&Titles::fallback, std::move(title));
}

std::optional<std::string> LAContext::localizedFallbackTitle() const { return titles_.get(&Titles::fallback); }

void LAContext::setLocalizedCancelTitle(std::optional<std::string> title) {
    titles_.set(&Titles::cancel, std::move(title));
}

std::optional<std::string> LAContext::localizedCancelTitle() const { return titles_.get(&Titles::cancel); }

void LAContext::invalidate() {
    std::vector<std::shared_ptr<Pending>> pending;
    {
        std::lock_guard lock(mutex_);
        invalidated_ = true;
        pending.swap(pending_);
    }
    // Runs on a private copy of the list, outside the lock. Entries answered earlier may still be
    // in it; finish() skips them.
    for (const auto& entry : pending) {
        finish(entry, LAErrorCode::appCancel);
    }
}

bool LAContext::isInvalidated() const {
    std::lock_guard lock(mutex_);
    return invalidated_;
}

}  // namespace platform
