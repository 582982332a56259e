// A URL session's mutable state, shared with its transfers. Internal to
// platform/net.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "platform/net/URLSessionDelegate.h"

namespace platform {

struct URLTransfer;

struct URLSessionState {
    std::mutex mutex;
    std::shared_ptr<URLSessionDelegate> delegate;
    std::uint64_t nextIdentifier = 1;
    bool invalidated = false;
    bool invalidationQueued = false;
    // Tasks made before invalidation that have not completed; the session
    // becomes invalid when none is left.
    std::map<std::uint64_t, std::weak_ptr<URLTransfer>> outstanding;
};

}  // namespace platform

namespace platform {

class URLSession;

// Queues, on the session's delegate queue, the delegate's
// didBecomeInvalidWithError and then lets go of the delegate.
// REQUIRES: the caller has set state.invalidationQueued.
void queueSessionInvalidation(const std::shared_ptr<URLSession>& session, URLSessionState& state);

}  // namespace platform
