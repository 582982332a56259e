/*
 * Answers authentication requests from a queue that answerNext() fills and evaluate() empties in
 * order, one answer for each prompt. The mutex guards the queue, the device state and the prompt
 * count.
 */
#include "ShopperAuthentication.h"

#include <optional>

namespace merchanthost {

ShopperAuthentication::ShopperAuthentication() {
    state_.biometryType = platform::LABiometryType::touchID;
    state_.biometryEnrolled = true;
    state_.passcodeSet = true;
}

platform::AuthenticationState ShopperAuthentication::state() {
    std::lock_guard lock(mutex_);
    return state_;
}

void ShopperAuthentication::evaluate(const platform::AuthenticationRequest&, Reply reply) {
    std::optional<platform::LAErrorCode> failure = platform::LAErrorCode::authenticationFailed;
    {
        std::lock_guard lock(mutex_);
        ++prompts_;
        if (!answers_.empty()) {
            // No error code means approval: a queued true gives nullopt, a queued false gives
            // userCancel.
            failure = answers_.front() ? std::nullopt : std::optional(platform::LAErrorCode::userCancel);
            answers_.pop_front();
        }
    }
    // Called after the lock is released, so a reply that calls back into this object does not
    // deadlock on the non-recursive mutex.
    reply(failure);
}

void ShopperAuthentication::answerNext(bool approve) {
    std::lock_guard lock(mutex_);
    answers_.push_back(approve);
}

void ShopperAuthentication::setBiometryEnrolled(bool enrolled) {
    std::lock_guard lock(mutex_);
    state_.biometryEnrolled = enrolled;
}

int ShopperAuthentication::promptsShown() const {
    std::lock_guard lock(mutex_);
    return prompts_;
}

}  // namespace merchanthost
