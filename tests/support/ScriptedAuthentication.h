// A local-authentication provider a test scripts: what the device offers
// and how each prompt is answered (approved, cancelled, failed, locked out,
// or held until the test answers or the context is invalidated). It records
// every prompt it was shown. ScopedAuthenticationProvider installs one for a
// test and puts the previous provider back.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/auth/AuthenticationProvider.h"

namespace testsupport {

class ScriptedAuthenticationProvider : public platform::AuthenticationProvider {
public:
    enum class Answer { approve, cancel, systemCancel, fallback, fail, lockOut, hold };

    // A device with Touch ID enrolled and a passcode.
    ScriptedAuthenticationProvider();

    platform::AuthenticationState state() override;
    void setState(platform::AuthenticationState state);

    // Answers for the next prompts, in order; with none left a prompt fails.
    // A lockOut answer also locks biometry out; an approved device-owner
    // prompt lifts a lock-out, as the passcode does.
    void script(std::vector<Answer> answers);

    void evaluate(const platform::AuthenticationRequest& request, Reply reply) override;

    // The prompts shown so far.
    std::vector<platform::AuthenticationRequest> requests() const;
    // Answers the oldest held prompt; false when none is held.
    bool answerHeld(std::optional<platform::LAErrorCode> failure);

private:
    mutable std::mutex mutex_;
    platform::AuthenticationState state_;
    std::deque<Answer> answers_;
    std::vector<platform::AuthenticationRequest> requests_;
    std::deque<Reply> held_;
};

class ScopedAuthenticationProvider {
public:
    explicit ScopedAuthenticationProvider(std::shared_ptr<platform::AuthenticationProvider> provider);
    ~ScopedAuthenticationProvider();
    ScopedAuthenticationProvider(const ScopedAuthenticationProvider&) = delete;
    ScopedAuthenticationProvider& operator=(const ScopedAuthenticationProvider&) = delete;

private:
    std::shared_ptr<platform::AuthenticationProvider> previous_;
};

}  // namespace testsupport
