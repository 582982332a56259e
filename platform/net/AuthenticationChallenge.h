// A challenge a task meets while connecting, handed to the session delegate.
// Here the only kind is the TLS server-trust challenge, met at every TLS
// handshake (each new connection, each redirect to a new host).
//
// Immutable once made; may be shared between threads.
#pragma once

#include <utility>

#include "platform/net/URLProtectionSpace.h"

namespace platform {

class AuthenticationChallenge {
public:
    explicit AuthenticationChallenge(URLProtectionSpace protectionSpace)
        : protectionSpace_(std::move(protectionSpace)) {}

    const URLProtectionSpace& protectionSpace() const { return protectionSpace_; }
    // Always 0: a trust challenge is asked once per handshake.
    int previousFailureCount() const { return 0; }

private:
    URLProtectionSpace protectionSpace_;
};

// How a delegate answers a challenge, with the platform's values.
enum class AuthChallengeDisposition {
    useCredential = 0,                  // go on when the credential is for the challenged trust
    performDefaultHandling = 1,         // evaluate with the default anchors and the host
    cancelAuthenticationChallenge = 2,  // the task fails with URLErrorCode::cancelled
    rejectProtectionSpace = 3,          // no other space to try: fails as cancelled
};

}  // namespace platform
