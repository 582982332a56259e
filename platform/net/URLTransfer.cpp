/*
 * Carries out one HTTP request with a curl easy handle, driven by its own multi handle on a
 * transfer thread, and ends in one completion on the session's delegate queue. run() checks the
 * request, configures curl and loops in drive(); meanwhile curl calls back with headers, body and
 * progress, and admitPeer() decides on the server's certificates during the handshake. cancel()
 * and stop() come from other threads: they set flags and wake the loop or the pending challenge.
 * The first failure recorded wins over curl's own result, and mutex_ guards what those threads
 * share.
 */
#include "platform/net/URLTransfer.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/foundation/Sandbox.h"
#include "platform/net/CurlErrors.h"
#include "platform/net/HeaderNames.h"
#include "platform/net/Reachability.h"
#include "platform/net/ServerTrustChallenge.h"
#include "platform/net/TransferThreads.h"
#include "platform/net/URLSessionState.h"

namespace platform {

namespace {

void initCurlOnce() {
    static std::once_flag once;
    // curl_global_init must finish before a handle is made, and several transfer threads may get
    // here together; call_once makes the later ones wait for the first.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool curlUsesOpenSSL() {
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    return info != nullptr && info->ssl_version != nullptr && std::strncmp(info->ssl_version, "OpenSSL", 7) == 0;
}

std::string lowered(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // bytes above 127 become where plain char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string_view trimmed(std::string_view text) {
    auto begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos) {
        return {};
    }
    // For " \tgzip " begin is 2 and the last kept index 5, so the length is 5 - 2 + 1 = 4. The
    // result is a view into the caller's text and lives no longer than it.
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

bool isLoopbackHost(const std::string& host) {
    std::string name = lowered(host);
    return name == "localhost" || name.ends_with(".localhost") || name.starts_with("127.") || name == "::1";
}

// The Location of a reply curl follows (a 3xx other than 304 that names
// one); null for any other reply.
const std::string* followedLocation(long status, const std::vector<std::pair<std::string, std::string>>& headers) {
    if (status < 300 || status >= 400 || status == 304) {
        return nullptr;
    }
    const auto found = std::find_if(headers.begin(), headers.end(), [](const auto& field) {
        return net_detail::headerNamesEqual(field.first, "Location");
    });
    // The pointer refers into `headers`, so it holds only while that list is unchanged. If
    // Location appears twice, the first one counts.
    return found != headers.end() ? &found->second : nullptr;
}

// The scheme of `location` resolved against `base`, lowered; empty when it
// does not resolve.
std::string resolvedScheme(const char* base, const std::string& location) {
    std::string scheme;
    if (CURLU* url = curl_url()) {
        char* part = nullptr;
        if (base != nullptr && curl_url_set(url, CURLUPART_URL, base, 0) == CURLUE_OK &&
            curl_url_set(url, CURLUPART_URL, location.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
            curl_url_get(url, CURLUPART_SCHEME, &part, 0) == CURLUE_OK) {
            scheme = lowered(part);
            curl_free(part);
        }
        curl_url_cleanup(url);
    }
    return scheme;
}

// The host (IPv6 literals without brackets) and port of `url`; no host when
// it does not parse.
std::pair<std::string, int> hostAndPort(const char* url) {
    std::string host;
    int port = 443;
    if (CURLU* parsed = curl_url()) {
        if (url != nullptr && curl_url_set(parsed, CURLUPART_URL, url, 0) == CURLUE_OK) {
            char* part = nullptr;
            if (curl_url_get(parsed, CURLUPART_HOST, &part, 0) == CURLUE_OK) {
                host = part;
                curl_free(part);
            }
            if (curl_url_get(parsed, CURLUPART_PORT, &part, CURLU_DEFAULT_PORT) == CURLUE_OK) {
                port = std::atoi(part);
                curl_free(part);
            }
        }
        curl_url_cleanup(parsed);
    }
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    return {host, port};
}

std::size_t headerCallback(char* data, std::size_t size, std::size_t count, void* user) {
    return static_cast<URLTransfer*>(user)->onHeader(data, size * count);
}

std::size_t writeCallback(char* data, std::size_t size, std::size_t count, void* user) {
    return static_cast<URLTransfer*>(user)->onBody(data, size * count);
}

// Returning 0 lets the transfer go on. Cancellation and timeouts are not signalled from here;
// drive() checks for them between calls to curl.
int progressCallback(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
    auto* transfer = static_cast<URLTransfer*>(user);
    transfer->onProgress(downloaded, uploaded);
    return 0;
}

}  // namespace

// `registered` is false for a transfer made after invalidation: resume() then completes it at once
// as cancelled, and finishOutstanding() leaves the session's list alone.
URLTransfer::URLTransfer(std::shared_ptr<URLSession> owner, URLRequest givenRequest, std::optional<Bytes> body,
                         Kind givenKind, URLSession::DataCompletion dataCompletion,
                         URLSession::DownloadCompletion downloadCompletion, std::uint64_t givenIdentifier,
                         bool registered)
    : session(std::move(owner)),
      request(std::move(givenRequest)),
      uploadBody(std::move(body)),
      kind(givenKind),
      identifier(givenIdentifier),
      dataCompletion_(std::move(dataCompletion)),
      downloadCompletion_(std::move(downloadCompletion)),
      registered_(registered) {}

URLTransfer::~URLTransfer() {
    // A task dropped without ever completing no longer holds up invalidation.
    finishOutstanding();
}

std::string URLTransfer::urlString() const { return request.url() ? request.url()->absoluteString() : std::string(); }

URLSessionTaskState URLTransfer::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

HTTPURLResponsePtr URLTransfer::response() const {
    std::lock_guard lock(mutex_);
    return response_;
}

void URLTransfer::resume() {
    {
        std::lock_guard lock(mutex_);
        // Testing and setting under one lock lets just one of several concurrent calls start a
        // thread. cancel() sets started_ as well, so a task cancelled before its start cannot be
        // started later.
        if (started_ || state_ != URLSessionTaskState::suspended) {
            return;
        }
        started_ = true;
        state_ = URLSessionTaskState::running;
    }
    if (!registered_) {
        // Made after the session was invalidated.
        complete({.error = makeURLError(URLErrorCode::cancelled, urlString())});
        return;
    }
    std::weak_ptr<URLTransfer> weak = weak_from_this();
    // The first function keeps the transfer alive while it runs, even if the task object is gone.
    // The second holds it weakly, so storing that function does not keep a finished transfer
    // alive.
    net_detail::TransferThreads::shared().start([self = shared_from_this()] { self->run(); },
                                                [weak] {
                                                    if (auto self = weak.lock()) {
                                                        self->stop();
                                                    }
                                                });
}

void URLTransfer::cancel() {
    bool neverStarted = false;
    {
        std::lock_guard lock(mutex_);
        if (state_ == URLSessionTaskState::completed || state_ == URLSessionTaskState::canceling) {
            return;
        }
        state_ = URLSessionTaskState::canceling;
        // A transfer that never started has no run() to complete it, so cancel() does that below,
        // after releasing mutex_, which complete() takes itself. A started one is completed by its
        // own thread once it notices the flag.
        neverStarted = !started_;
        started_ = true;
        cancelRequested_ = true;
        // multi_ is set only while drive() is looping, and drive() clears it under this mutex
        // before the handle is destroyed, so the wakeup cannot reach a freed handle. curl allows
        // curl_multi_wakeup from any thread.
        if (multi_ != nullptr) {
            curl_multi_wakeup(multi_);
        }
        if (challenge_) {
            challenge_->wake();
        }
    }
    if (neverStarted) {
        complete({.error = makeURLError(URLErrorCode::cancelled, urlString())});
    }
}

// Unlike cancel(), this leaves state_ alone and never completes the transfer itself: the running
// thread sees the flag, fails with cancelled and queues the completion.
void URLTransfer::stop() {
    std::lock_guard lock(mutex_);
    stopRequested_ = true;
    if (multi_ != nullptr) {
        curl_multi_wakeup(multi_);
    }
    if (challenge_) {
        challenge_->wake();
    }
}

// Takes no lock, so admitPeer() can call it while holding mutex_.
bool URLTransfer::stopRequested() const { return cancelRequested_ || stopRequested_; }

void URLTransfer::failWith(URLErrorCode code) {
    std::lock_guard lock(mutex_);
    // The first cause is kept. If the delegate's answer times out, for example, timedOut stays
    // even when a cancel is noticed afterwards.
    if (!failure_) {
        failure_ = code;
    }
}

std::chrono::milliseconds URLTransfer::idleTimeout() const {
    double seconds = request.hasExplicitTimeoutInterval() ? request.timeoutInterval()
                                                          : session->configuration().timeoutIntervalForRequest();
    // Written as a negation so that NaN falls back to the default along with zero and negative
    // values.
    if (!(seconds > 0)) {
        seconds = URLRequest::kDefaultTimeoutInterval;
    }
    // 2.5 seconds gives 2500 ms; 0.0004 seconds would truncate to 0 and is raised to 1 ms.
    return std::chrono::milliseconds(std::max<long long>(1, static_cast<long long>(seconds * 1000)));
}

// Runs on the transfer's thread in the middle of the handshake and blocks it until the challenge
// is settled, so drive() checks nothing meanwhile and the wait below has to watch for timeouts and
// stops itself. Returning false refuses the connection; each such path records a failure first, so
// run() reports that instead of curl's general TLS error.
bool URLTransfer::admitPeer(std::vector<CertificatePtr> chain) {
    // Counted before any decision: failureAfter() takes zero to mean that the verify callback
    // never ran.
    ++verifiedConnections_;
    // The host and port of the connection being made: after a redirect the
    // effective URL is already the new one.
    char* effective = nullptr;
    curl_easy_getinfo(static_cast<CURL*>(easy_), CURLINFO_EFFECTIVE_URL, &effective);
    const auto [host, port] = hostAndPort(effective);
    if (host.empty()) {
        failWith(URLErrorCode::secureConnectionFailed);
        return false;
    }

    auto trust = ServerTrust::create(chain, TrustPolicy::ssl(host));
    if (!trust) {
        failWith(URLErrorCode::secureConnectionFailed);
        return false;
    }
    std::shared_ptr<URLSessionDelegate> delegate;
    {
        URLSessionState& shared = *session->state_;
        std::lock_guard lock(shared.mutex);
        // The copy keeps the delegate alive through the challenge even if the session lets go of
        // it meanwhile, and the session's lock is released before the delegate is involved.
        delegate = shared.delegate;
    }

    auto challenge = std::make_shared<net_detail::ServerTrustChallenge>(trust, host, port);
    if (!delegate) {
        challenge->answer(AuthChallengeDisposition::performDefaultHandling, nullptr);
    } else {
        {
            std::lock_guard lock(mutex_);
            // Checking the flags and publishing the challenge under one lock closes a gap:
            // cancel() and stop() set their flag and look for a challenge under the same mutex, so
            // either the flag is seen here or they find the challenge to wake.
            if (stopRequested()) {
                // Set directly because failWith() would lock mutex_ again; value_or keeps an
                // earlier failure.
                failure_ = failure_.value_or(URLErrorCode::cancelled);
                return false;
            }
            challenge_ = challenge;
        }
        challenge->send(session, delegate);
        const bool answered = challenge->wait(idleTimeout(), [this] { return stopRequested(); });
        {
            std::lock_guard lock(mutex_);
            challenge_.reset();
        }
        // Tested before `answered`, so a wait cut short by a cancel is reported as cancelled and
        // not as a timeout.
        if (stopRequested()) {
            failWith(URLErrorCode::cancelled);
            return false;
        }
        if (!answered) {
            failWith(URLErrorCode::timedOut);
            return false;
        }
    }
    // Time spent waiting for the delegate is not idleness of the server.
    lastActivity_ = std::chrono::steady_clock::now();

    if (auto refused = challenge->verdict(std::move(chain))) {
        failWith(*refused);
        return false;
    }
    return true;
}

std::size_t URLTransfer::onHeader(const char* data, std::size_t size) {
    lastActivity_ = std::chrono::steady_clock::now();
    // curl passes one complete header line per call, with its line end and no terminating null, so
    // the length must come from `size`. Once the line end is stripped, an empty line marks the end
    // of the block.
    std::string_view line(data, size);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.remove_suffix(1);
    }
    if (line.starts_with("HTTP/")) {
        // Each response (interim, redirect, final) starts a new block.
        headerBlock_.clear();
        headerBlockOpen_ = true;
        return size;
    }
    if (!headerBlockOpen_) {
        return size;  // trailers after a chunked body
    }
    if (line.empty()) {
        headerBlockOpen_ = false;
        long status = 0;
        curl_easy_getinfo(static_cast<CURL*>(easy_), CURLINFO_RESPONSE_CODE, &status);
        // Interim replies such as 100 or 103 end a block too but are not published. A redirect's
        // reply is, until the next reply replaces it.
        if (status >= 200) {
            const std::string* location = followedLocation(status, headerBlock_);
            char* effective = nullptr;
            curl_easy_getinfo(static_cast<CURL*>(easy_), CURLINFO_EFFECTIVE_URL, &effective);
            // A redirect is followed only to https, so nothing goes out in
            // the clear; another https host meets its own trust challenge.
            if (location != nullptr && resolvedScheme(effective, *location) != "https") {
                failWith(URLErrorCode::appTransportSecurityRequiresSecureConnection);
                return 0;
            }
            if (stopAfterHeaders_) {
                // Stays false for a redirect, so curl goes on to follow it; the first reply that
                // is not followed sets it and ends the transfer below.
                stoppedAfterHeaders_ = location == nullptr;
            }
            // refusal() has already turned away requests without a URL, so dereferencing
            // request.url() as the fallback holds.
            auto url = effective != nullptr ? URL::fromString(effective) : std::nullopt;
            auto response = std::make_shared<const HTTPURLResponse>(url ? *url : *request.url(), status, headerBlock_);
            std::lock_guard lock(mutex_);
            response_ = std::move(response);
        }
        // Returning less than given ends the transfer (as a write error).
        return stoppedAfterHeaders_ ? 0 : size;
    }
    auto colon = line.find(':');
    // The first colon splits the line, so "X: a:b" becomes "X" and "a:b". Lines with no colon or
    // no name are dropped.
    if (colon != std::string_view::npos && colon > 0) {
        headerBlock_.emplace_back(std::string(trimmed(line.substr(0, colon))),
                                  std::string(trimmed(line.substr(colon + 1))));
    }
    return size;
}

std::size_t URLTransfer::onBody(const char* data, std::size_t size) {
    lastActivity_ = std::chrono::steady_clock::now();
    if (file_ != nullptr) {
        // Returning 0 makes curl stop with a write error, the same code onHeader() provokes on
        // purpose; fileWriteFailed_ lets failureAfter() report cannotWriteToFile for this case.
        if (std::fwrite(data, 1, size, file_) != size) {
            fileWriteFailed_ = true;
            return 0;
        }
        return size;
    }
    body_.insert(body_.end(), reinterpret_cast<const std::uint8_t*>(data),
                 reinterpret_cast<const std::uint8_t*>(data) + size);
    return size;
}

void URLTransfer::onProgress(std::int64_t downloaded, std::int64_t uploaded) {
    // curl calls this regularly even when nothing moves. Only a changed count is activity;
    // otherwise a stalled server would never reach the idle timeout. Sent bytes are noticed here
    // alone.
    if (downloaded != lastDownloaded_ || uploaded != lastUploaded_) {
        lastDownloaded_ = downloaded;
        lastUploaded_ = uploaded;
        lastActivity_ = std::chrono::steady_clock::now();
    }
}

void URLTransfer::run() {
    initCurlOnce();
    const std::string failingURL = urlString();
    // Checked before the download file is opened, so a refused request leaves no temporary file
    // behind.
    if (auto refused = refusal()) {
        return complete({.error = makeURLError(*refused, failingURL)});
    }
    if (kind == Kind::download && !openDownloadFile()) {
        return complete({.error = makeURLError(URLErrorCode::cannotCreateFile, failingURL)});
    }

    CURL* easy = curl_easy_init();
    CURLM* multi = curl_multi_init();
    curl_slist* headers = nullptr;
    easy_ = easy;
    // This value stands if a handle could not be made or added, so failureAfter() reports a
    // failure rather than success.
    CURLcode result = CURLE_FAILED_INIT;
    if (easy != nullptr && multi != nullptr) {
        configureConnection(easy, failingURL);
        configureMethod(easy);
        headers = headerList();
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        if (curl_multi_add_handle(multi, easy) == CURLM_OK) {
            result = drive(multi, easy);
        }
    }

    char* effective = nullptr;
    if (easy != nullptr) {
        curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
    }
    // The string curl returned belongs to the easy handle, so it is copied before the cleanup. The
    // header list is freed last because the easy handle refers to it for as long as it lives.
    const std::string finalURL = effective != nullptr ? effective : failingURL;
    if (easy != nullptr) {
        curl_easy_cleanup(easy);
    }
    easy_ = nullptr;
    if (multi != nullptr) {
        curl_multi_cleanup(multi);
    }
    curl_slist_free_all(headers);

    Outcome outcome;
    std::optional<URLErrorCode> failure;
    {
        std::lock_guard lock(mutex_);
        failure = failure_;
        outcome.response = response_;
        // Covers a cancel that came while curl was ending with an error, before drive() saw the
        // flag. If curl had already succeeded, the finished reply is delivered in spite of the
        // cancel.
        if (!failure && cancelRequested_ && result != CURLE_OK) {
            failure = URLErrorCode::cancelled;
        }
    }
    if (!failure) {
        failure = failureAfter(result, finalURL, outcome.response != nullptr);
    }
    finish(failure, std::move(outcome), failingURL);
}

std::optional<URLErrorCode> URLTransfer::refusal() const {
    if (!request.url()) {
        return URLErrorCode::unsupportedURL;
    }
    const std::string scheme = lowered(request.url()->scheme());
    if (scheme != "http" && scheme != "https") {
        return URLErrorCode::unsupportedURL;
    }
    if (!request.url()->host()) {
        return URLErrorCode::badURL;
    }
    // The trust challenge hooks into OpenSSL; another TLS library would
    // connect unverified, so it is refused.
    if (!curlUsesOpenSSL()) {
        return URLErrorCode::secureConnectionFailed;
    }
    return std::nullopt;
}

bool URLTransfer::openDownloadFile() {
    std::string pattern = (Sandbox::tmp() / "CFNetworkDownload_XXXXXX.tmp").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkstemps creates and opens a new file, writing the unique part of the name into the buffer,
    // which therefore has to be writable and end in a null. The 4 is the length of the suffix
    // ".tmp".
    int fd = mkstemps(name.data(), 4);
    if (fd < 0) {
        return false;
    }
    // From here the stream owns the descriptor and finish() closes it. If fdopen fails nothing
    // owns it, so it is closed by hand and the file removed.
    file_ = fdopen(fd, "wb");
    filePath_ = name.data();
    if (file_ == nullptr) {
        ::close(fd);
        std::error_code ignored;
        std::filesystem::remove(filePath_, ignored);
        return false;
    }
    return true;
}

void URLTransfer::configureConnection(CURL* easy, const std::string& url) {
    const URLSessionConfiguration& configuration = session->configuration();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    // Without this curl may use signals to time out name lookups, which does not work with
    // transfers on several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // The first request may use http, a redirect only https. onHeader() applies the same rule
    // earlier, to give it an error code of its own.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    // Never a proxy, whatever the environment says.
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
    // These constants set a minimum: any configured value other than tls13 means TLS 1.2 or later.
    curl_easy_setopt(easy, CURLOPT_SSLVERSION,
                     configuration.TLSMinimumSupportedProtocol() == SSLProtocol::tls13 ? CURL_SSLVERSION_TLSv1_3
                                                                                       : CURL_SSLVERSION_TLSv1_2);
    // curl's own checks are off because the verify callback the server-trust
    // challenge installs does all of them (chain, host, delegate).
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
    // Each connection needs a full handshake of its own. A resumed session or a reused connection
    // would bring no certificate chain to the verify callback, and failureAfter() fails an https
    // transfer for which that never ran.
    curl_easy_setopt(easy, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, net_detail::ServerTrustChallenge::installOnContext);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, this);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(idleTimeout().count()));
    double resource = configuration.timeoutIntervalForResource();
    // 600 seconds becomes 600000 ms. From 365 days (31536000 seconds) up curl gets no limit, and
    // the check in drive() is the one that applies.
    if (resource > 0 && resource < 365 * 24 * 3600.0) {
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(resource * 1000));
    }
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, headerCallback);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, writeCallback);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, progressCallback);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    // Progress reporting is off by default in curl; without this line progressCallback would never
    // run.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
}

void URLTransfer::configureMethod(CURL* easy) {
    const std::string& method = request.HTTPMethod();
    // A body handed over with the upload task takes precedence over the request's own.
    const std::optional<Bytes>& body = uploadBody ? uploadBody : request.HTTPBody();
    static const char kEmpty[] = "";
    if (method == "HEAD" && !body) {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    }
    if (body) {
        // curl sends no body with NOBODY, so a HEAD with a body goes as a
        // custom request that onHeader ends once the reply's head is in.
        stopAfterHeaders_ = method == "HEAD";
        // The explicit size lets the body contain zero bytes, as curl would otherwise measure it
        // as a C string.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
        // curl does not copy this buffer, so the bytes must stay in place until the transfer ends.
        // An empty vector may have a null data(), which curl takes as no buffer given, so a
        // non-null pointer replaces it.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS,
                         body->empty() ? kEmpty : reinterpret_cast<const char*>(body->data()));
        // Setting POSTFIELDS makes the request a POST. CUSTOMREQUEST then changes just the method
        // word, so a PUT goes out as "PUT" with the same body handling.
        if (method != "POST") {
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
        }
    } else if (method == "POST") {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, kEmpty);
    } else if (method != "GET" && method != "HEAD") {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
}

curl_slist* URLTransfer::headerList() const {
    curl_slist* headers = nullptr;
    bool hasExpect = false;
    for (const auto& [name, value] : request.allHTTPHeaderFields()) {
        // A line break would smuggle another header or request.
        auto unsafe = [](const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; };
        // An offending field is left out and the request still goes ahead. A colon in the name
        // would move the point where the name ends.
        if (name.empty() || unsafe(name) || unsafe(value) || name.find(':') != std::string::npos) {
            continue;
        }
        hasExpect = hasExpect || net_detail::headerNamesEqual(name, "Expect");
        // In curl's list "Name;" sends a header with an empty value, while "Name:" would remove
        // the header.
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        headers = curl_slist_append(headers, line.c_str());
    }
    if (!hasExpect) {
        // Removes the "Expect: 100-continue" that curl may add by itself, which would hold back
        // the body until the server answers. An Expect set by the caller is kept. The list
        // returned is the caller's to free.
        headers = curl_slist_append(headers, "Expect:");
    }
    return headers;
}

CURLcode URLTransfer::drive(CURLM* multi, CURL* easy) {
    {
        std::lock_guard lock(mutex_);
        multi_ = multi;
    }
    // Each early break below records a failure first, and run() prefers that, so this initial
    // value is not what gets reported then.
    CURLcode result = CURLE_FAILED_INIT;
    const auto idle = idleTimeout();
    const auto started = std::chrono::steady_clock::now();
    lastActivity_ = started;
    const double resource = session->configuration().timeoutIntervalForResource();
    bool done = false;
    while (!done) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            failWith(URLErrorCode::unknown);
            break;
        }
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE) {
                result = message->data.result;
                done = true;
            }
        }
        // Looked at before the stop flags and timeouts, so a transfer that has just finished keeps
        // its result.
        if (done) {
            break;
        }
        if (stopRequested()) {
            failWith(URLErrorCode::cancelled);
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now - lastActivity_ > idle ||
            (resource > 0 && std::chrono::duration<double>(now - started).count() > resource)) {
            failWith(URLErrorCode::timedOut);
            break;
        }
        // Sleeps until the idle limit is due, but at most 50 ms, so the resource limit is checked
        // often too. With a 60000 ms limit and 59980 ms of silence it waits 20 + 1 = 21 ms; the
        // extra millisecond makes up for truncation, which could otherwise give 0 and a busy loop.
        auto wait = std::min<std::chrono::milliseconds>(
            std::chrono::milliseconds(50),
            std::chrono::duration_cast<std::chrono::milliseconds>(idle - (now - lastActivity_)) +
                std::chrono::milliseconds(1));
        curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait.count()), nullptr);
    }
    {
        std::lock_guard lock(mutex_);
        multi_ = nullptr;
    }
    curl_multi_remove_handle(multi, easy);
    return result;
}

// Asked only when no failure was recorded during the transfer; turns curl's result into the
// platform's error, or nothing for success.
std::optional<URLErrorCode> URLTransfer::failureAfter(CURLcode result, const std::string& finalURL,
                                                      bool hasResponse) const {
    // onHeader ended a HEAD sent with a body once its head was in.
    if (stoppedAfterHeaders_ && result == CURLE_WRITE_ERROR) {
        result = CURLE_OK;
    }
    if (result != CURLE_OK) {
        URLErrorCode failure =
            fileWriteFailed_ ? URLErrorCode::cannotWriteToFile : net_detail::urlErrorCodeForCurlCode(result);
        // Without a working network the platform says "offline" rather than
        // naming the host; loopback never counts as the network.
        if ((failure == URLErrorCode::cannotFindHost || failure == URLErrorCode::cannotConnectToHost) &&
            !isLoopbackHost(request.url()->host().value_or("")) &&
            Reachability::reachabilityForInternetConnection()->currentReachabilityStatus() ==
                NetworkStatus::notReachable) {
            failure = URLErrorCode::notConnectedToInternet;
        }
        return failure;
    }
    // The final URL decides, so an http request redirected to https is held to this as well.
    if (lowered(finalURL).starts_with("https:") && verifiedConnections_ == 0) {
        // A TLS connection that never reached the verify callback is not
        // trusted, whatever the reason.
        return URLErrorCode::serverCertificateUntrusted;
    }
    if (!hasResponse) {
        return URLErrorCode::badServerResponse;
    }
    return std::nullopt;
}

void URLTransfer::finish(std::optional<URLErrorCode> failure, Outcome outcome, const std::string& failingURL) {
    if (file_ != nullptr) {
        // fclose writes out what is still buffered, so a full disk may show up only here. An
        // earlier failure is kept.
        if (std::fclose(file_) != 0 && !failure) {
            failure = URLErrorCode::cannotWriteToFile;
        }
        file_ = nullptr;
    }
    if (failure) {
        // A failed download hands over no partial file. The response, if one arrived, still goes
        // out beside the error.
        if (!filePath_.empty()) {
            std::error_code ignored;
            std::filesystem::remove(filePath_, ignored);
            filePath_.clear();
        }
        outcome.error = makeURLError(*failure, failingURL);
    } else if (kind == Kind::download) {
        outcome.file = filePath_;
    } else {
        outcome.data = std::move(body_);
    }
    complete(std::move(outcome));
}

namespace {

// Runs the completion once; whether the queue runs it or drops it, the
// temporary file is removed and the session learns the task is over.
struct CompletionJob {
    std::function<void()> run;
    std::function<void()> cleanUp;
    ~CompletionJob() {
        if (cleanUp) {
            cleanUp();
        }
    }
};

}  // namespace

void URLTransfer::complete(Outcome outcome) {
    {
        std::lock_guard lock(mutex_);
        // The first caller's outcome stands and later ones are dropped, so the completion is
        // queued once. state() reads completed from here on, possibly before the completion has
        // run.
        if (completionQueued_) {
            return;
        }
        completionQueued_ = true;
        state_ = URLSessionTaskState::completed;
    }
    auto self = shared_from_this();
    auto shared = std::make_shared<Outcome>(std::move(outcome));
    auto job = std::make_shared<CompletionJob>();
    job->run = [self, shared] { self->runCompletion(*shared); };
    job->cleanUp = [self, shared] {
        if (shared->file) {
            std::error_code ignored;
            std::filesystem::remove(*shared->file, ignored);
        }
        self->finishOutstanding();
    };
    // The clean-up follows the completion on the queue, so a download's completion must move or
    // read its file before it returns. If the queue drops the operation, the last reference to the
    // job goes and its destructor cleans up instead.
    session->delegateQueue()->addOperation([job] {
        job->run();
        auto cleanUp = std::move(job->cleanUp);
        // A moved-from std::function is unspecified, so it is cleared explicitly; otherwise the
        // destructor might clean up a second time.
        job->cleanUp = nullptr;
        cleanUp();
    });
}

void URLTransfer::runCompletion(Outcome& outcome) {
    if (kind == Kind::download) {
        if (downloadCompletion_) {
            // Stays empty when the download failed; the error then says why.
            std::optional<URL> location;
            if (outcome.file) {
                location = URL::fileURL(*outcome.file);
            }
            downloadCompletion_(std::move(location), outcome.response, outcome.error);
        }
    } else if (dataCompletion_) {
        dataCompletion_(std::move(outcome.data), outcome.response, outcome.error);
    }
    // The completion may hold its caller alive; let go of it now.
    dataCompletion_ = nullptr;
    downloadCompletion_ = nullptr;
}

void URLTransfer::finishOutstanding() {
    if (!registered_) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // Reached both from the completion's clean-up and from the destructor; the flag lets only
        // the first call through.
        if (outstandingFinished_) {
            return;
        }
        outstandingFinished_ = true;
    }
    // The transfer's lock is already released here, so the two mutexes are never held together.
    URLSessionState& shared = *session->state_;
    bool lastOne = false;
    {
        std::lock_guard lock(shared.mutex);
        shared.outstanding.erase(identifier);
        // Set under the session's lock so that a single caller queues the invalidation. As this
        // runs after the transfer's completion, the delegate hears of the invalidation after the
        // last task is done.
        if (shared.invalidated && shared.outstanding.empty() && !shared.invalidationQueued) {
            shared.invalidationQueued = true;
            lastOne = true;
        }
    }
    if (lastOne) {
        queueSessionInvalidation(session, shared);
    }
}

}  // namespace platform
