// What a URL session tells its delegate. Every call runs on the session's
// delegate queue. Each has a default body, so a delegate overrides only what
// it needs; the default challenge answer is performDefaultHandling.
//
// Thread-safety: calls come from the delegate queue's threads; with a queue
// running several operations at once they may overlap.
#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/Error.h"
#include "platform/net/AuthenticationChallenge.h"
#include "platform/net/URLCredential.h"

namespace platform {

class URLSession;

class URLSessionDelegate {
public:
    using ChallengeCompletion = std::function<void(AuthChallengeDisposition, URLCredentialPtr)>;

    virtual ~URLSessionDelegate() = default;

    // A task's TLS handshake waits for an answer to `challenge`. Call
    // `completion` once, from any thread, now or later; later calls are
    // ignored. The handshake waits at most the request's timeout (the task
    // then fails with URLErrorCode::timedOut); a completion dropped without
    // being called counts as cancelAuthenticationChallenge.
    virtual void didReceiveChallenge(URLSession& session, const AuthenticationChallenge& challenge,
                                     ChallengeCompletion completion) {
        (void)session;
        (void)challenge;
        completion(AuthChallengeDisposition::performDefaultHandling, nullptr);
    }

    // The session has been invalidated and its last task has completed;
    // `error` is null for an orderly invalidation. The session lets go of
    // its delegate right after this returns.
    virtual void didBecomeInvalidWithError(URLSession& session, ErrorPtr error) {
        (void)session;
        (void)error;
    }
};

}  // namespace platform
