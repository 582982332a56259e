/*
 * Answers authentication requests from a script instead of a user, and swaps such a provider in
 * for a scope. evaluate records the request, takes the next answer and replies at once, or keeps
 * the reply until answerHeld delivers it. One mutex guards state, script, requests and held
 * replies, and replies run after it is released.
 */
#include "tests/support/ScriptedAuthentication.h"

namespace testsupport {

using platform::LAErrorCode;

ScriptedAuthenticationProvider::ScriptedAuthenticationProvider() {
    state_.biometryType = platform::LABiometryType::touchID;
    state_.biometryEnrolled = true;
    state_.passcodeSet = true;
}

platform::AuthenticationState ScriptedAuthenticationProvider::state() {
    std::lock_guard lock(mutex_);
    return state_;
}

void ScriptedAuthenticationProvider::setState(platform::AuthenticationState state) {
    std::lock_guard lock(mutex_);
    state_ = state;
}

void ScriptedAuthenticationProvider::script(std::vector<Answer> answers) {
    std::lock_guard lock(mutex_);
    // Replaces whatever was left of an earlier script.
    answers_.assign(answers.begin(), answers.end());
}

void ScriptedAuthenticationProvider::evaluate(const platform::AuthenticationRequest& request, Reply reply) {
    std::optional<LAErrorCode> failure;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        // An empty script means failure, so a test has to script every approval it expects.
        Answer answer = Answer::fail;
        if (!answers_.empty()) {
            answer = answers_.front();
            answers_.pop_front();
        }
        switch (answer) {
            case Answer::approve:
                // Approval under this policy, which also admits the passcode, lifts a biometry
                // lockout; approval under another policy leaves it.
                if (request.policy == platform::LAPolicy::deviceOwnerAuthentication) {
                    state_.biometryLockedOut = false;
                }
                break;
            case Answer::cancel:
                failure = LAErrorCode::userCancel;
                break;
            case Answer::systemCancel:
                failure = LAErrorCode::systemCancel;
                break;
            case Answer::fallback:
                failure = LAErrorCode::userFallback;
                break;
            case Answer::fail:
                failure = LAErrorCode::authenticationFailed;
                break;
            case Answer::lockOut:
                // The lockout stays in the state for later requests to see.
                state_.biometryLockedOut = true;
                failure = LAErrorCode::biometryLockout;
                break;
            case Answer::hold:
                held_.push_back(std::move(reply));
                // Returns without replying; the reply has been moved into the queue.
                return;
        }
    }
    // Called without the lock, so a reply may call back into this provider without deadlock.
    reply(failure);
}

std::vector<platform::AuthenticationRequest> ScriptedAuthenticationProvider::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

bool ScriptedAuthenticationProvider::answerHeld(std::optional<LAErrorCode> failure) {
    Reply reply;
    {
        std::lock_guard lock(mutex_);
        if (held_.empty()) {
            return false;
        }
        // Oldest first: held requests are answered in the order they came.
        reply = std::move(held_.front());
        held_.pop_front();
    }
    reply(failure);
    return true;
}

ScopedAuthenticationProvider::ScopedAuthenticationProvider(std::shared_ptr<platform::AuthenticationProvider> provider)
    : previous_(platform::AuthenticationProvider::current()) {
    platform::AuthenticationProvider::setCurrent(std::move(provider));
}

ScopedAuthenticationProvider::~ScopedAuthenticationProvider() {
    // Scopes must end in reverse order of creation, or an outdated provider is put back.
    platform::AuthenticationProvider::setCurrent(std::move(previous_));
}

}  // namespace testsupport
