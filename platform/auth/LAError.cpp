/*
 * Maps a code to its English text and packs both, with the service's domain, into an Error.
 */
#include "platform/auth/LAError.h"

namespace platform {

Error laError(LAErrorCode code) {
    // Kept for a value outside the enumerators, such as one cast from an integer. The switch has
    // no default label, so compilers can warn when a new code lacks its text.
    const char* text = "Authentication failed.";
    switch (code) {
        case LAErrorCode::authenticationFailed:
            text = "Application retry limit exceeded.";
            break;
        case LAErrorCode::userCancel:
            text = "Canceled by user.";
            break;
        case LAErrorCode::userFallback:
            text = "Fallback authentication mechanism selected.";
            break;
        case LAErrorCode::systemCancel:
            text = "Canceled by the system.";
            break;
        case LAErrorCode::passcodeNotSet:
            text = "Passcode not set.";
            break;
        case LAErrorCode::biometryNotAvailable:
            text = "Biometry is not available on this device.";
            break;
        case LAErrorCode::biometryNotEnrolled:
            text = "No identities are enrolled.";
            break;
        case LAErrorCode::biometryLockout:
            text = "Biometry is locked out.";
            break;
        case LAErrorCode::appCancel:
            text = "Canceled by the application.";
            break;
        case LAErrorCode::invalidContext:
            text = "The context has been invalidated.";
            break;
    }
    // The enumerator's own number becomes the error code: biometryLockout gives -8.
    return Error::withDescription(kLAErrorDomain, static_cast<std::int64_t>(code), text);
}

}  // namespace platform
