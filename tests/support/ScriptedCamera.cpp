/*
 * Scripted answers take the place of a person at the camera prompt. A request either goes straight
 * to answer() or parks its reply in a queue until answerHeld() releases the oldest one, so the
 * status changes and the reply leaves in one place. One mutex guards the status, the script, the
 * held replies and the count. The scoped type swaps the current provider and puts the old one
 * back.
 */
#include "tests/support/ScriptedCamera.h"

#include "platform/foundation/DispatchQueue.h"

namespace testsupport {

using platform::AVAuthorizationStatus;

ScriptedCameraAuthorizationProvider::ScriptedCameraAuthorizationProvider(AVAuthorizationStatus status)
    : status_(status) {}

AVAuthorizationStatus ScriptedCameraAuthorizationProvider::authorizationStatus() {
    std::lock_guard lock(mutex_);
    return status_;
}

void ScriptedCameraAuthorizationProvider::setAuthorizationStatus(AVAuthorizationStatus status) {
    std::lock_guard lock(mutex_);
    status_ = status;
}

void ScriptedCameraAuthorizationProvider::script(std::vector<Answer> answers) {
    std::lock_guard lock(mutex_);
    answers_.assign(answers.begin(), answers.end());
}

void ScriptedCameraAuthorizationProvider::requestAccess(Reply reply) {
    Answer next = Answer::deny;
    {
        std::lock_guard lock(mutex_);
        ++prompts_;
        if (!answers_.empty()) {
            next = answers_.front();
            answers_.pop_front();
        }
        // A held prompt is already counted, and the status stays as it was until answerHeld()
        // runs.
        if (next == Answer::hold) {
            held_.push_back(std::move(reply));
            return;
        }
    }
    // This must run after the lock is released: answer() locks mutex_ itself, and a std::mutex
    // locked twice by one thread deadlocks.
    answer(std::move(reply), next == Answer::grant);
}

int ScriptedCameraAuthorizationProvider::promptCount() const {
    std::lock_guard lock(mutex_);
    return prompts_;
}

bool ScriptedCameraAuthorizationProvider::answerHeld(bool granted) {
    Reply reply;
    {
        std::lock_guard lock(mutex_);
        if (held_.empty()) {
            return false;
        }
        reply = std::move(held_.front());
        held_.pop_front();
    }
    answer(std::move(reply), granted);
    return true;
}

void ScriptedCameraAuthorizationProvider::answer(Reply reply, bool granted) {
    {
        std::lock_guard lock(mutex_);
        status_ = granted ? AVAuthorizationStatus::authorized : AVAuthorizationStatus::denied;
    }
    // The status is set before the reply is queued, so a reply that reads it sees the new value.
    // The closure owns the reply and does not use the provider.
    platform::DispatchQueue::global()->async([reply = std::move(reply), granted] { reply(granted); });
}

ScopedCameraAuthorizationProvider::ScopedCameraAuthorizationProvider(
    std::shared_ptr<platform::CameraAuthorizationProvider> provider)
    : previous_(platform::CameraAuthorizationProvider::current()) {
    // previous_ was read in the initialiser list, before this call replaces the provider. Nested
    // scopes must end in reverse order to restore correctly.
    platform::CameraAuthorizationProvider::setCurrent(std::move(provider));
}

ScopedCameraAuthorizationProvider::~ScopedCameraAuthorizationProvider() {
    platform::CameraAuthorizationProvider::setCurrent(previous_);
}

}  // namespace testsupport
