// One task's transfer: its libcurl handle driven on a thread of its own, the
// TLS server-trust challenge in the middle of the handshake, and the single
// completion on the session's delegate queue. Internal to platform/net; the
// public face is URLSessionTask.
//
// Thread-safety: resume(), cancel() and the accessors may be called from any
// thread; run() runs on the transfer thread only.
#pragma once

#include <atomic>
#include <cstdio>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/URLError.h"
#include "platform/net/URLSession.h"

typedef void CURLM;

namespace platform {

struct ChallengeSlot;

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

    // The transfer thread's work. Called by the TLS verify callback:
    // answers whether the connection to the current host may go on.
    void run();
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
    CURLM* multi_ = nullptr;                        // while run() drives it
    std::shared_ptr<ChallengeSlot> challenge_;      // while a challenge waits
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
