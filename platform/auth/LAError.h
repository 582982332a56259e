// The local-authentication service's errors: the domain and the codes the
// platform gives them, and the error objects made from them.
#pragma once

#include <cstdint>

#include "platform/foundation/Error.h"

namespace platform {

inline constexpr const char* kLAErrorDomain = "com.fendrel.platform.LocalAuthentication";

enum class LAErrorCode : std::int64_t {
    authenticationFailed = -1,  // the user could not prove who they are
    userCancel = -2,            // the user tapped the cancel button
    userFallback = -3,          // the user tapped the fallback button
    systemCancel = -4,          // the system took the prompt away
    passcodeNotSet = -5,
    biometryNotAvailable = -6,
    biometryNotEnrolled = -7,
    biometryLockout = -8,  // too many failed attempts; the passcode re-enables it
    appCancel = -9,        // the application invalidated the context
    invalidContext = -10,  // the context was invalidated before this call
};

// An error of kLAErrorDomain with `code` and a short English description.
Error laError(LAErrorCode code);

}  // namespace platform
