// A camera-authorization provider a test scripts: the status, and how the
// person answers the next prompts (grant, deny, or hold until the test
// answers). Answers come on a global queue, as the platform's do, so code
// under test must hop to the main queue itself. It counts the prompts.
// ScopedCameraAuthorizationProvider installs one for a test and puts the
// previous provider back.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/auth/CameraAuthorization.h"

namespace testsupport {

class ScriptedCameraAuthorizationProvider : public platform::CameraAuthorizationProvider {
public:
    enum class Answer { grant, deny, hold };

    explicit ScriptedCameraAuthorizationProvider(
        platform::AVAuthorizationStatus status = platform::AVAuthorizationStatus::notDetermined);

    platform::AVAuthorizationStatus authorizationStatus() override;
    void setAuthorizationStatus(platform::AVAuthorizationStatus status);

    // Answers for the next prompts, in order; with none left a prompt is
    // denied. A grant makes the status authorized, a deny denied.
    void script(std::vector<Answer> answers);

    void requestAccess(Reply reply) override;

    // The prompts shown so far.
    int promptCount() const;
    // Answers the oldest held prompt (on a global queue); false when none
    // is held.
    bool answerHeld(bool granted);

private:
    void answer(Reply reply, bool granted);

    mutable std::mutex mutex_;
    platform::AVAuthorizationStatus status_;
    std::deque<Answer> answers_;
    std::deque<Reply> held_;
    int prompts_ = 0;
};

class ScopedCameraAuthorizationProvider {
public:
    explicit ScopedCameraAuthorizationProvider(std::shared_ptr<platform::CameraAuthorizationProvider> provider);
    ~ScopedCameraAuthorizationProvider();
    ScopedCameraAuthorizationProvider(const ScopedCameraAuthorizationProvider&) = delete;
    ScopedCameraAuthorizationProvider& operator=(const ScopedCameraAuthorizationProvider&) = delete;

private:
    std::shared_ptr<platform::CameraAuthorizationProvider> previous_;
};

}  // namespace testsupport
