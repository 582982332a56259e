// One task's transfer: its libcurl handle driven on a thread of its own, the
// TLS server-trust challenge in the middle of the handshake, and the single
// completion on the session's delegate queue. Internal to platform/net; the
// public face is URLSessionTask.
//
// Thread-safety: resume(), cancel() and the accessors may be called from any
// thread; run() runs on the transfer thread only.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/URLError.h"
#include "platform/net/URLSession.h"

namespace platform {

namespace net_detail {
class ServerTrustChallenge;
}

struct URLTransfer : std::enable_shared_from_this<URLTransfer> {
    enum class Kind { data, download };

    URLTransfer(std::shared_ptr<URLSession> session, URLRequest request, std::optional<Bytes> uploadBody, Kind kind,
                URLSession::DataCompletion dataCompletion, URLSession::DownloadCompletion downloadCompletion,
                std::uint64_t identifier, bool registered);
    ~URLTransfer();

    void resume();
    void cancel();
    // Ends a running transfer at process exit.
    void stop();

    URLSessionTaskState state() const;
    HTTPURLResponsePtr response() const;

    // The transfer thread's work.
    void run();
    // Called by the server-trust challenge's verify callback, on the
    // transfer thread: answers whether the connection to the current host
    // may go on, asking the session delegate when there is one.
    bool admitPeer(std::vector<CertificatePtr> chain);

    // Stream callbacks, on the transfer thread.
    std::size_t onHeader(const char* data, std::size_t size);
    std::size_t onBody(const char* data, std::size_t size);
    void onProgress(std::int64_t downloaded, std::int64_t uploaded);

    const std::shared_ptr<URLSession> session;
    const URLRequest request;
    const std::optional<Bytes> uploadBody;
    const Kind kind;
    const std::uint64_t identifier;

private:
    struct Outcome {
        std::optional<Bytes> data{};
        HTTPURLResponsePtr response{};
        ErrorPtr error{};
        std::optional<std::filesystem::path> file{};
    };

    std::string urlString() const;

    // The steps of run(), in order.
    // The error a request fails with before anything is sent.
    std::optional<URLErrorCode> refusal() const;
    // The temporary file a download is written to; false when it cannot be made.
    bool openDownloadFile();
    void configureConnection(CURL* easy, const std::string& url);
    // The method and the body; a HEAD with a body is ended after the reply's head.
    void configureMethod(CURL* easy);
    // The request's header fields as curl lines, leaving out those that
    // would break the request; the caller frees the list.
    curl_slist* headerList() const;
    // Runs the transfer until curl is done, it is stopped or it times out;
    // curl's result (CURLE_FAILED_INIT when it never finished).
    CURLcode drive(CURLM* multi, CURL* easy);
    // The error a transfer that met none on the way ends with, from curl's
    // result, the trust checks made and the reply.
    std::optional<URLErrorCode> failureAfter(CURLcode result, const std::string& finalURL, bool hasResponse) const;
    // Closes the download file and queues the completion.
    void finish(std::optional<URLErrorCode> failure, Outcome outcome, const std::string& failingURL);
    // Sets the error the transfer ends with unless one is set already.
    void failWith(URLErrorCode code);
    bool stopRequested() const;
    std::chrono::milliseconds idleTimeout() const;
    // Queues the completion; the transfer is then completed.
    void complete(Outcome outcome);
    void runCompletion(Outcome& outcome);
    void finishOutstanding();

    URLSession::DataCompletion dataCompletion_;
    URLSession::DownloadCompletion downloadCompletion_;
    const bool registered_;

    mutable std::mutex mutex_;
    URLSessionTaskState state_ = URLSessionTaskState::suspended;
    bool started_ = false;
    bool completionQueued_ = false;
    bool outstandingFinished_ = false;
    std::atomic<bool> cancelRequested_{false};
    std::atomic<bool> stopRequested_{false};
    CURLM* multi_ = nullptr;                                       // while run() drives it
    std::shared_ptr<net_detail::ServerTrustChallenge> challenge_;  // while a challenge waits
    std::optional<URLErrorCode> failure_;
    HTTPURLResponsePtr response_;

    // Transfer thread only.
    std::vector<std::pair<std::string, std::string>> headerBlock_;
    bool headerBlockOpen_ = false;
    bool stopAfterHeaders_ = false;  // a HEAD sent with a body: curl would wait for a reply body
    bool stoppedAfterHeaders_ = false;
    Bytes body_;
    std::FILE* file_ = nullptr;
    std::filesystem::path filePath_;
    bool fileWriteFailed_ = false;
    int verifiedConnections_ = 0;
    std::chrono::steady_clock::time_point lastActivity_;
    std::int64_t lastDownloaded_ = 0;
    std::int64_t lastUploaded_ = 0;
    void* easy_ = nullptr;
};

}  // namespace platform
