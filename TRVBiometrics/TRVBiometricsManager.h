// The library's one entry to local authentication: which biometry the
// device offers, whether it can be used now (after the device passcode
// re-enabled a locked-out biometry), and a biometric prompt with the
// caller's titles, its outcome reduced to five results.
//
// Thread-safety: any thread. The latest error and context are guarded, and
// biometricsTypeWithError() answers the type together with the error of the
// same check, so a caller never reads another thread's error. The
// availability completion runs on the caller's thread or, after a passcode
// re-enable, on the main queue; the prompt's callback on the
// local-authentication service's reply queue (never the main queue).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/auth/LAContext.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Guarded.h"

enum class TRQBiometryType : std::int64_t {
    None = 0,
    Fingerprint = 1,
    Face = 2,
};

enum class TRVBiometricPromptResult : std::int64_t {
    Authenticated = 0,
    Fallback = 1,
    Cancel = 2,
    Lockout = 3,
    Failed = 4,
};

inline constexpr const char* kTRVPasscodeReenableReason = "Your passcode is required to reenable TouchID.";

class TRVBiometricsManager {
public:
    using AvailabilityCompletion = std::function<void(bool available)>;
    using PromptCallback = std::function<void(platform::LAContextPtr context, TRVBiometricPromptResult result)>;

    // The process-wide manager, made on first use (thread-safe).
    static TRVBiometricsManager& sharedInstance();

    TRVBiometricsManager() = default;
    TRVBiometricsManager(const TRVBiometricsManager&) = delete;
    TRVBiometricsManager& operator=(const TRVBiometricsManager&) = delete;

    // The biometry a new context can use under the biometrics-only policy:
    // none when it cannot be evaluated; updates lastError().
    TRQBiometryType biometricsType();
    // The same, with that check's error (nothing when it can be evaluated).
    TRQBiometryType biometricsTypeWithError(std::optional<platform::Error>* error);

    // Whether biometrics can be used. When locked out, the device passcode
    // is asked for with kTRVPasscodeReenableReason and the completion runs
    // once on the main queue with the outcome; otherwise at once on the
    // caller's thread. Updates lastError() (the lockout error stays).
    void evaluateBiometricAvailableWithCompletion(AvailabilityCompletion completion);

    // Shows the biometric prompt with a new context (which replaces the
    // current one): the fallback title ("" hides the button), the cancel
    // title and `message` as the reason. The callback gets Authenticated,
    // Fallback, Cancel (user or system), Lockout or Failed; a prompt whose
    // context the application invalidated calls nothing.
    void authenticateWithBiometricsWithFallBackTitle(std::optional<std::string> fallbackTitle,
                                                     std::optional<std::string> cancelTitle, std::string message,
                                                     PromptCallback callback);

    // Invalidates the current prompt's context, when there is one.
    void clearTouchIdContext();

    // Never assigned: reads 0.
    std::uint64_t biometicsType() const { return 0; }
    // The error of the latest check or prompt; nothing when it succeeded.
    std::optional<platform::Error> lastError() const;
    platform::LAContextPtr authenticationContext() const;

private:
    void setLastError(std::optional<platform::Error> error);

    // A new prompt replaces both at once.
    struct State {
        std::optional<platform::Error> lastError;
        platform::LAContextPtr authenticationContext;
    };

    platform::Guarded<State> state_;
};
