/*
 * Creates the transfers behind the three kinds of task and takes the session through its
 * invalidation. Each task method wraps a transfer from makeTransfer, which draws an identifier
 * and, while the session is valid, records the transfer in the shared state. Invalidation sets a
 * flag; with no transfers outstanding, an operation on the delegate queue tells the delegate and
 * then drops it. The state's mutex guards all of this and is released before a transfer is
 * cancelled or the delegate is called.
 */
#include "platform/net/URLSession.h"

#include <cstdio>
#include <vector>

#include "platform/net/URLSessionState.h"
#include "platform/net/URLTransfer.h"

namespace platform {

std::shared_ptr<URLSession> URLSession::sessionWithConfiguration(const URLSessionConfiguration& configuration,
                                                                 std::shared_ptr<URLSessionDelegate> delegate,
                                                                 std::shared_ptr<OperationQueue> delegateQueue) {
    // The tag type is private to the class, so make_shared can use the public constructor while
    // outside code has to come through here. That keeps the session owned by a shared_ptr, which
    // shared_from_this() needs.
    return std::make_shared<URLSession>(ConstructorTag{}, configuration, std::move(delegate), std::move(delegateQueue));
}

namespace {

std::shared_ptr<OperationQueue> serialQueue() {
    auto queue = std::make_shared<OperationQueue>("URLSession delegate queue");
    queue->setMaxConcurrentOperationCount(1);
    return queue;
}

}  // namespace

URLSession::URLSession(ConstructorTag, const URLSessionConfiguration& configuration,
                       std::shared_ptr<URLSessionDelegate> delegate, std::shared_ptr<OperationQueue> delegateQueue)
    : configuration_(configuration),
      delegateQueue_(delegateQueue ? std::move(delegateQueue) : serialQueue()),
      state_(std::make_shared<URLSessionState>()) {
    state_->delegate = std::move(delegate);
}

URLSession::~URLSession() = default;

// Returns a copy taken under the lock, so the delegate stays alive for the caller even if
// invalidation drops it meanwhile.
std::shared_ptr<URLSessionDelegate> URLSession::delegate() const {
    std::lock_guard lock(state_->mutex);
    return state_->delegate;
}

std::string URLSession::description() const {
    // With a 64-bit address printed as 0x and 16 digits the text has 32 characters, which leaves
    // room to spare.
    char text[64];
    std::snprintf(text, sizeof text, "<URLSession: %p>", static_cast<const void*>(this));
    return text;
}

std::shared_ptr<URLTransfer> URLSession::makeTransfer(const URLRequest& request, std::optional<Bytes> uploadBody,
                                                      DataCompletion dataCompletion,
                                                      DownloadCompletion downloadCompletion, bool download) {
    std::uint64_t identifier = 0;
    bool registered = false;
    {
        std::lock_guard lock(state_->mutex);
        identifier = state_->nextIdentifier++;
        // After invalidation a transfer is still made and numbered, but it is told that it is not
        // registered and stays out of the map.
        registered = !state_->invalidated;
    }
    auto transfer =
        std::make_shared<URLTransfer>(shared_from_this(), request, std::move(uploadBody),
                                      download ? URLTransfer::Kind::download : URLTransfer::Kind::data,
                                      std::move(dataCompletion), std::move(downloadCompletion), identifier, registered);
    if (registered) {
        std::lock_guard lock(state_->mutex);
        // The map holds weak references, so it does not keep a transfer alive once its other
        // owners have let go.
        state_->outstanding[identifier] = transfer;
    }
    return transfer;
}

std::shared_ptr<URLSessionDataTask> URLSession::dataTaskWithRequest(const URLRequest& request,
                                                                    DataCompletion completion) {
    return std::make_shared<URLSessionDataTask>(
        makeTransfer(request, std::nullopt, std::move(completion), nullptr, false));
}

std::shared_ptr<URLSessionDownloadTask> URLSession::downloadTaskWithRequest(const URLRequest& request,
                                                                            DownloadCompletion completion) {
    return std::make_shared<URLSessionDownloadTask>(
        makeTransfer(request, std::nullopt, nullptr, std::move(completion), true));
}

std::shared_ptr<URLSessionUploadTask> URLSession::uploadTaskWithRequest(const URLRequest& request, Bytes body,
                                                                        DataCompletion completion) {
    // Even an empty body arrives as a set optional, which tells an upload apart from the nullopt
    // of a data task.
    return std::make_shared<URLSessionUploadTask>(
        makeTransfer(request, std::move(body), std::move(completion), nullptr, false));
}

void URLSession::finishTasksAndInvalidate() {
    bool queueNow = false;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->invalidated) {
            return;
        }
        state_->invalidated = true;
        // Entries of tasks already gone no longer count.
        std::erase_if(state_->outstanding, [](const auto& entry) { return entry.second.expired(); });
        // If one of three entries has expired, two remain and nothing is queued here. An empty map
        // queues the invalidation at once, and the flag records that under the same lock.
        if (state_->outstanding.empty()) {
            state_->invalidationQueued = true;
            queueNow = true;
        }
    }
    if (queueNow) {
        queueSessionInvalidation(shared_from_this(), *state_);
    }
}

void URLSession::invalidateAndCancel() {
    std::vector<std::shared_ptr<URLTransfer>> running;
    {
        std::lock_guard lock(state_->mutex);
        // Strong references are gathered under the lock so that the transfers outlive it and
        // cancel() can run without it. Cancelling goes ahead even if the session was already
        // invalidated, because the early return is in finishTasksAndInvalidate() alone.
        for (const auto& [identifier, weak] : state_->outstanding) {
            if (auto transfer = weak.lock()) {
                running.push_back(std::move(transfer));
            }
        }
    }
    finishTasksAndInvalidate();
    for (const auto& transfer : running) {
        transfer->cancel();
    }
}

// The operation captures the session, which owns the state, so the reference to the state stays
// valid until the operation has run.
void queueSessionInvalidation(const std::shared_ptr<URLSession>& session, URLSessionState& state) {
    session->delegateQueue()->addOperation([session, &state] {
        std::shared_ptr<URLSessionDelegate> delegate;
        {
            std::lock_guard lock(state.mutex);
            delegate = state.delegate;
        }
        if (delegate) {
            // The state still holds the delegate during this call, so the session's delegate()
            // does not turn null until the callback has returned.
            delegate->didBecomeInvalidWithError(*session, nullptr);
        }
        std::shared_ptr<URLSessionDelegate> dropped;
        {
            std::lock_guard lock(state.mutex);
            dropped = std::move(state.delegate);
        }
        // Released outside the lock: the delegate's destructor may use the session.
        delegate.reset();
        dropped.reset();
    });
}

}  // namespace platform
