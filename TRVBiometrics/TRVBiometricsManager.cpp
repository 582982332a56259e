/*
 * Creates a new local-authentication context for every check or prompt and reduces its answer to
 * the manager's own enums. The checks record their error, or its absence, in the guarded state. A
 * prompt first clears that error and installs its context there, then records its own outcome when
 * the reply arrives. Only prompt contexts are kept, so clearTouchIdContext() acts on the latest
 * prompt and never on a check.
 */
#include "TRVBiometrics/TRVBiometricsManager.h"

#include <utility>

#include "platform/foundation/DispatchQueue.h"

using platform::LAErrorCode;
using platform::LAPolicy;

namespace {

// An application cancel does not get here, since the prompt's reply drops it first. Codes without
// a case of their own count as Failed.
TRVBiometricPromptResult promptResult(const platform::Error& error) {
    switch (static_cast<LAErrorCode>(error.code())) {
        case LAErrorCode::userFallback:
            return TRVBiometricPromptResult::Fallback;
        case LAErrorCode::userCancel:
        case LAErrorCode::systemCancel:
            return TRVBiometricPromptResult::Cancel;
        case LAErrorCode::biometryLockout:
            return TRVBiometricPromptResult::Lockout;
        default:
            return TRVBiometricPromptResult::Failed;
    }
}

}  // namespace

TRVBiometricsManager& TRVBiometricsManager::sharedInstance() {
    // Never deleted, so a late reply that captured `this` still finds the shared manager during
    // process exit.
    static auto* shared = new TRVBiometricsManager();
    return *shared;
}

TRQBiometryType TRVBiometricsManager::biometricsType() { return biometricsTypeWithError(nullptr); }

TRQBiometryType TRVBiometricsManager::biometricsTypeWithError(std::optional<platform::Error>* error) {
    auto context = platform::LAContext::create();
    std::optional<platform::Error> checkError;
    const bool canEvaluate = context->canEvaluatePolicy(LAPolicy::deviceOwnerAuthenticationWithBiometrics, &checkError);
    setLastError(checkError);
    if (error != nullptr) {
        *error = checkError;
    }
    // Tested before the type, so a device with a sensor still answers None while its biometry is
    // locked out or not enrolled.
    if (!canEvaluate) {
        return TRQBiometryType::None;
    }
    switch (context->biometryType()) {
        case platform::LABiometryType::faceID:
            return TRQBiometryType::Face;
        case platform::LABiometryType::none:
            return TRQBiometryType::None;
        // Any biometry other than a face or none counts as a fingerprint.
        default:
            return TRQBiometryType::Fingerprint;
    }
}

void TRVBiometricsManager::evaluateBiometricAvailableWithCompletion(AvailabilityCompletion completion) {
    auto context = platform::LAContext::create();
    std::optional<platform::Error> checkError;
    const bool canEvaluate = context->canEvaluatePolicy(LAPolicy::deviceOwnerAuthenticationWithBiometrics, &checkError);
    setLastError(checkError);
    // Only a lockout goes on to the passcode; success and every other error are answered right
    // here.
    if (!checkError || checkError->code() != static_cast<std::int64_t>(LAErrorCode::biometryLockout)) {
        completion(canEvaluate);
        return;
    }
    // This policy accepts the device passcode, which lifts the lockout. The reply captures the
    // context to keep it alive until then.
    context->evaluatePolicy(
        LAPolicy::deviceOwnerAuthentication, kTRVPasscodeReenableReason,
        [completion = std::move(completion), context](bool success, std::optional<platform::Error>) {
            platform::dispatchAsyncMain([completion, success] { completion(success); });
        });
}

void TRVBiometricsManager::authenticateWithBiometricsWithFallBackTitle(std::optional<std::string> fallbackTitle,
                                                                       std::optional<std::string> cancelTitle,
                                                                       std::string message, PromptCallback callback) {
    auto context = platform::LAContext::create();
    context->setLocalizedFallbackTitle(std::move(fallbackTitle));
    context->setLocalizedCancelTitle(std::move(cancelTitle));
    // The context replaced is released here, outside the lock.
    const auto replaced = state_.with([&context](State& state) {
        state.lastError.reset();
        return std::exchange(state.authenticationContext, context);
    });
    context->evaluatePolicy(
        LAPolicy::deviceOwnerAuthenticationWithBiometrics, std::move(message),
        [this, context, callback = std::move(callback)](bool success, std::optional<platform::Error> error) {
            // Runs before the application-cancel test, so lastError() shows that cancel even
            // though the callback stays silent.
            setLastError(success ? std::nullopt : error);
            if (success) {
                callback(context, TRVBiometricPromptResult::Authenticated);
                return;
            }
            if (error && error->code() == static_cast<std::int64_t>(LAErrorCode::appCancel)) {
                return;
            }
            callback(context, error ? promptResult(*error) : TRVBiometricPromptResult::Failed);
        });
}

void TRVBiometricsManager::clearTouchIdContext() {
    // Works on a copy of the pointer, so invalidate() runs outside the lock. The context stays in
    // the state until the next prompt replaces it.
    if (const auto context = authenticationContext()) {
        context->invalidate();
    }
}

std::optional<platform::Error> TRVBiometricsManager::lastError() const { return state_.get(&State::lastError); }

platform::LAContextPtr TRVBiometricsManager::authenticationContext() const {
    return state_.get(&State::authenticationContext);
}

void TRVBiometricsManager::setLastError(std::optional<platform::Error> error) {
    state_.set(&State::lastError, std::move(error));
}
