// The host's answer to the biometric prompt: a device with Touch ID
// enrolled and a passcode, whose next prompts the shopper's script answers
// (approve or cancel); a prompt with no answer left fails. The host installs
// it for the process with platform::AuthenticationProvider::setCurrent.
//
// Thread-safety: every member may be called from any thread.
#pragma once

#include <deque>
#include <mutex>

#include "platform/auth/AuthenticationProvider.h"

namespace merchanthost {

class ShopperAuthentication : public platform::AuthenticationProvider {
public:
    ShopperAuthentication();

    platform::AuthenticationState state() override;
    void evaluate(const platform::AuthenticationRequest& request, Reply reply) override;

    // The answer of the next prompt: approved, or cancelled by the shopper.
    void answerNext(bool approve);
    // The device's biometry enrolled or not (not: only PIN and password).
    void setBiometryEnrolled(bool enrolled);
    int promptsShown() const;

private:
    mutable std::mutex mutex_;
    platform::AuthenticationState state_;
    std::deque<bool> answers_;
    int prompts_ = 0;
};

}  // namespace merchanthost
