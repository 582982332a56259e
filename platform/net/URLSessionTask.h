// A task of a URL session: one request carried out on its own transfer
// thread (libcurl over OpenSSL) once resumed, ending in exactly one call of
// its completion on the session's delegate queue.
//
// Thread-safety: every member may be called from any thread.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLRequest.h"

namespace platform {

class URLSession;
struct URLTransfer;

// The platform's task states, with its values.
enum class URLSessionTaskState {
    running = 0,
    suspended = 1,
    canceling = 2,
    completed = 3,
};

class URLSessionTask {
public:
    virtual ~URLSessionTask();
    URLSessionTask(const URLSessionTask&) = delete;
    URLSessionTask& operator=(const URLSessionTask&) = delete;

    // Unique within the session, counting up from 1 in creation order.
    std::uint64_t taskIdentifier() const;

    // suspended until resume(), running until the completion is queued
    // (canceling after cancel()), then completed.
    URLSessionTaskState state() const;

    // Starts the transfer; a task is started once, later calls (and calls
    // after cancel()) do nothing. A task of an invalidated session completes
    // at once with URLErrorCode::cancelled.
    void resume();

    // Ends the task with URLErrorCode::cancelled (also one that was never
    // resumed, or one waiting for its challenge's answer). Does nothing once
    // the task has completed.
    void cancel();

    // The request as given.
    const URLRequest& originalRequest() const;

    // The HTTP response once its headers have arrived, else nullptr.
    HTTPURLResponsePtr response() const;

protected:
    explicit URLSessionTask(std::shared_ptr<URLTransfer> transfer);

private:
    friend class URLSession;
    std::shared_ptr<URLTransfer> transfer_;
};

// Body delivered in memory.
class URLSessionDataTask : public URLSessionTask {
public:
    explicit URLSessionDataTask(std::shared_ptr<URLTransfer> transfer) : URLSessionTask(std::move(transfer)) {}
};

// Body given apart from the request, reply delivered in memory.
class URLSessionUploadTask : public URLSessionDataTask {
public:
    explicit URLSessionUploadTask(std::shared_ptr<URLTransfer> transfer) : URLSessionDataTask(std::move(transfer)) {}
};

// Body streamed to a temporary file.
class URLSessionDownloadTask : public URLSessionTask {
public:
    explicit URLSessionDownloadTask(std::shared_ptr<URLTransfer> transfer) : URLSessionTask(std::move(transfer)) {}
};

}  // namespace platform
