// A URL session: makes tasks that carry out HTTP(S) requests with libcurl
// over OpenSSL, answers TLS server-trust challenges through its delegate and
// delivers every callback on its delegate queue.
//
// Each task runs on a transfer thread of its own with its own connections:
// nothing (connections, TLS sessions, cookies, cache) is shared between
// tasks or sessions, so every TLS handshake is verified and challenged
// afresh. TLS 1.2 at least; no proxies; redirects followed (at most 10),
// each new host challenged again.
//
// Lifetime: a session keeps its delegate (strongly) until it is invalidated
// and its last task has completed; a session that is never invalidated
// keeps its delegate for as long as the session lives. Running tasks keep
// their session alive.
//
// Thread-safety: every member may be called from any thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Bytes.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/URL.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLSessionConfiguration.h"
#include "platform/net/URLSessionDelegate.h"
#include "platform/net/URLSessionTask.h"

namespace platform {

struct URLSessionState;

class URLSession : public std::enable_shared_from_this<URLSession> {
    struct ConstructorTag {
        explicit ConstructorTag() = default;
    };

public:
    // Data and upload results: the body (empty for HEAD and empty replies)
    // and the response on success, or nothing, the response when its headers
    // had arrived, and the transport error. HTTP statuses are not errors: a
    // 404 with a body is a success.
    using DataCompletion = std::function<void(std::optional<Bytes> data, HTTPURLResponsePtr response, ErrorPtr error)>;
    // Download results: the file URL of a temporary file holding the body,
    // which is removed when the completion returns (move or read it first),
    // or nothing and the transport error.
    using DownloadCompletion =
        std::function<void(std::optional<URL> location, HTTPURLResponsePtr response, ErrorPtr error)>;

    // A session with a copy of `configuration`. A null delegate answers every
    // challenge with default handling; a null queue makes a queue of the
    // session's own that runs one operation at a time.
    static std::shared_ptr<URLSession> sessionWithConfiguration(const URLSessionConfiguration& configuration,
                                                                std::shared_ptr<URLSessionDelegate> delegate,
                                                                std::shared_ptr<OperationQueue> delegateQueue);

    URLSession(ConstructorTag, const URLSessionConfiguration& configuration,
               std::shared_ptr<URLSessionDelegate> delegate, std::shared_ptr<OperationQueue> delegateQueue);
    ~URLSession();
    URLSession(const URLSession&) = delete;
    URLSession& operator=(const URLSession&) = delete;

    // A suspended task for `request`; call resume() to start it. The
    // completion (may be empty) runs once on the delegate queue.
    std::shared_ptr<URLSessionDataTask> dataTaskWithRequest(const URLRequest& request, DataCompletion completion);
    // A suspended task writing the body to a temporary file in the sandbox's
    // tmp folder.
    std::shared_ptr<URLSessionDownloadTask> downloadTaskWithRequest(const URLRequest& request,
                                                                    DownloadCompletion completion);
    // A suspended task sending `body` in place of the request's own body.
    std::shared_ptr<URLSessionUploadTask> uploadTaskWithRequest(const URLRequest& request, Bytes body,
                                                                DataCompletion completion);

    // No new task runs from now on (one made afterwards completes with
    // URLErrorCode::cancelled when resumed); running and suspended tasks go
    // on; once the last has completed the delegate's
    // didBecomeInvalidWithError(nullptr) runs and the delegate is dropped.
    // Calling it again, or after invalidateAndCancel(), does nothing.
    void finishTasksAndInvalidate();
    // As finishTasksAndInvalidate(), but cancels every task first.
    void invalidateAndCancel();

    const URLSessionConfiguration& configuration() const { return configuration_; }
    // Null once the session has let go of it.
    std::shared_ptr<URLSessionDelegate> delegate() const;
    const std::shared_ptr<OperationQueue>& delegateQueue() const { return delegateQueue_; }

    // "<URLSession: 0x...>".
    std::string description() const;

private:
    friend struct URLTransfer;
    // REQUIRES: exactly one of the completions is set, or neither.
    std::shared_ptr<URLTransfer> makeTransfer(const URLRequest& request, std::optional<Bytes> uploadBody,
                                              DataCompletion dataCompletion, DownloadCompletion downloadCompletion,
                                              bool download);

    const URLSessionConfiguration configuration_;
    const std::shared_ptr<OperationQueue> delegateQueue_;
    std::shared_ptr<URLSessionState> state_;
};

}  // namespace platform
