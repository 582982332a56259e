#include "platform/net/URLTransfer.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/foundation/Sandbox.h"
#include "platform/net/CurlErrors.h"
#include "platform/net/HeaderNames.h"
#include "platform/net/Reachability.h"
#include "platform/net/TransferThreads.h"
#include "platform/net/URLSessionState.h"

namespace platform {

// The answer to one trust challenge, shared by the waiting transfer thread
// and the completion handed to the delegate.
struct ChallengeSlot {
    std::mutex mutex;
    std::condition_variable answeredOrWoken;
    bool answered = false;
    AuthChallengeDisposition disposition = AuthChallengeDisposition::cancelAuthenticationChallenge;
    URLCredentialPtr credential;

    void answer(AuthChallengeDisposition givenDisposition, URLCredentialPtr givenCredential) {
        std::lock_guard lock(mutex);
        if (answered) {
            return;
        }
        answered = true;
        disposition = givenDisposition;
        credential = std::move(givenCredential);
        answeredOrWoken.notify_all();
    }

    void wake() {
        std::lock_guard lock(mutex);
        answeredOrWoken.notify_all();
    }
};

namespace {

// A completion the delegate drops without calling answers "cancel", so the
// handshake never waits for an answer that cannot come.
struct ChallengeGuard {
    explicit ChallengeGuard(std::shared_ptr<ChallengeSlot> s) : slot(std::move(s)) {}
    ~ChallengeGuard() { slot->answer(AuthChallengeDisposition::cancelAuthenticationChallenge, nullptr); }
    ChallengeGuard(const ChallengeGuard&) = delete;
    ChallengeGuard& operator=(const ChallengeGuard&) = delete;
    std::shared_ptr<ChallengeSlot> slot;
};

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool curlUsesOpenSSL() {
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    return info != nullptr && info->ssl_version != nullptr && std::strncmp(info->ssl_version, "OpenSSL", 7) == 0;
}

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string_view trimmed(std::string_view text) {
    auto begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos) {
        return {};
    }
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

std::size_t headerCallback(char* data, std::size_t size, std::size_t count, void* user) {
    return static_cast<URLTransfer*>(user)->onHeader(data, size * count);
}

std::size_t writeCallback(char* data, std::size_t size, std::size_t count, void* user) {
    return static_cast<URLTransfer*>(user)->onBody(data, size * count);
}

int progressCallback(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
    auto* transfer = static_cast<URLTransfer*>(user);
    transfer->onProgress(downloaded, uploaded);
    return 0;
}

// Replaces OpenSSL's chain verification for the connection: the chain goes
// to the trust challenge, whose answer decides.
int verifyCallback(X509_STORE_CTX* context, void* user) {
    auto* transfer = static_cast<URLTransfer*>(user);
    std::vector<CertificatePtr> chain;
    X509* leaf = X509_STORE_CTX_get0_cert(context);
    if (auto certificate = Certificate::fromHandle(leaf)) {
        chain.push_back(std::move(certificate));
    }
    if (STACK_OF(X509)* sent = X509_STORE_CTX_get0_untrusted(context)) {
        for (int i = 0; i < sk_X509_num(sent); ++i) {
            X509* certificate = sk_X509_value(sent, i);
            if (certificate == leaf || (leaf != nullptr && X509_cmp(certificate, leaf) == 0)) {
                continue;
            }
            if (auto made = Certificate::fromHandle(certificate)) {
                chain.push_back(std::move(made));
            }
        }
    }
    bool admitted = !chain.empty() && transfer->admitPeer(std::move(chain));
    X509_STORE_CTX_set_error(context, admitted ? X509_V_OK : X509_V_ERR_APPLICATION_VERIFICATION);
    return admitted ? 1 : 0;
}

CURLcode sslContextCallback(CURL*, void* sslContext, void* user) {
    auto* context = static_cast<SSL_CTX*>(sslContext);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_cert_verify_callback(context, verifyCallback, user);
    // A resumed session would skip the certificate and so the challenge.
    SSL_CTX_set_session_cache_mode(context, SSL_SESS_CACHE_OFF);
    SSL_CTX_set_options(context, SSL_OP_NO_TICKET);
    if (SSL_CTX_get_min_proto_version(context) < TLS1_2_VERSION) {
        SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    }
    return CURLE_OK;
}

}  // namespace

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
        neverStarted = !started_;
        started_ = true;
        cancelRequested_ = true;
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

bool URLTransfer::stopRequested() const { return cancelRequested_ || stopRequested_; }

void URLTransfer::failWith(URLErrorCode code) {
    std::lock_guard lock(mutex_);
    if (!failure_) {
        failure_ = code;
    }
}

std::chrono::milliseconds URLTransfer::idleTimeout() const {
    double seconds = request.hasExplicitTimeoutInterval() ? request.timeoutInterval()
                                                          : session->configuration().timeoutIntervalForRequest();
    if (!(seconds > 0)) {
        seconds = URLRequest::kDefaultTimeoutInterval;
    }
    return std::chrono::milliseconds(std::max<long long>(1, static_cast<long long>(seconds * 1000)));
}

bool URLTransfer::admitPeer(std::vector<CertificatePtr> chain) {
    ++verifiedConnections_;
    // The host and port of the connection being made: after a redirect the
    // effective URL is already the new one.
    std::string host;
    int port = 443;
    char* effective = nullptr;
    curl_easy_getinfo(static_cast<CURL*>(easy_), CURLINFO_EFFECTIVE_URL, &effective);
    if (CURLU* parsed = curl_url()) {
        if (effective != nullptr && curl_url_set(parsed, CURLUPART_URL, effective, 0) == CURLUE_OK) {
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
        delegate = shared.delegate;
    }

    auto disposition = AuthChallengeDisposition::performDefaultHandling;
    URLCredentialPtr credential;
    if (delegate) {
        auto slot = std::make_shared<ChallengeSlot>();
        {
            std::lock_guard lock(mutex_);
            if (stopRequested()) {
                failure_ = failure_.value_or(URLErrorCode::cancelled);
                return false;
            }
            challenge_ = slot;
        }
        auto guard = std::make_shared<ChallengeGuard>(slot);
        AuthenticationChallenge challenge(
            URLProtectionSpace(host, port, "https", kURLAuthenticationMethodServerTrust, trust));
        session->delegateQueue()->addOperation([owner = session, delegate, challenge, guard]() {
            delegate->didReceiveChallenge(*owner, challenge,
                                          [guard](AuthChallengeDisposition answer, URLCredentialPtr given) {
                                              guard->slot->answer(answer, std::move(given));
                                          });
        });
        guard.reset();
        bool answered = false;
        {
            std::unique_lock lock(slot->mutex);
            slot->answeredOrWoken.wait_for(lock, idleTimeout(), [&] { return slot->answered || stopRequested(); });
            disposition = slot->disposition;
            credential = slot->credential;
            answered = slot->answered;
        }
        {
            std::lock_guard lock(mutex_);
            challenge_.reset();
        }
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

    switch (disposition) {
        case AuthChallengeDisposition::useCredential:
            if (credential && credential->serverTrust() == trust) {
                return true;
            }
            failWith(URLErrorCode::serverCertificateUntrusted);
            return false;
        case AuthChallengeDisposition::performDefaultHandling: {
            // A fresh trust: the delegate may have changed the challenged one.
            auto fresh = ServerTrust::create(std::move(chain), TrustPolicy::ssl(host));
            if (fresh && isTrusted(fresh->evaluate())) {
                return true;
            }
            failWith(URLErrorCode::serverCertificateUntrusted);
            return false;
        }
        case AuthChallengeDisposition::cancelAuthenticationChallenge:
        case AuthChallengeDisposition::rejectProtectionSpace:
            break;
    }
    failWith(URLErrorCode::cancelled);
    return false;
}

std::size_t URLTransfer::onHeader(const char* data, std::size_t size) {
    lastActivity_ = std::chrono::steady_clock::now();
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
                stoppedAfterHeaders_ = location == nullptr;
            }
            auto url = effective != nullptr ? URL::fromString(effective) : std::nullopt;
            auto response = std::make_shared<const HTTPURLResponse>(url ? *url : *request.url(), status, headerBlock_);
            std::lock_guard lock(mutex_);
            response_ = std::move(response);
        }
        // Returning less than given ends the transfer (as a write error).
        return stoppedAfterHeaders_ ? 0 : size;
    }
    auto colon = line.find(':');
    if (colon != std::string_view::npos && colon > 0) {
        headerBlock_.emplace_back(std::string(trimmed(line.substr(0, colon))),
                                  std::string(trimmed(line.substr(colon + 1))));
    }
    return size;
}

std::size_t URLTransfer::onBody(const char* data, std::size_t size) {
    lastActivity_ = std::chrono::steady_clock::now();
    if (file_ != nullptr) {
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
    if (downloaded != lastDownloaded_ || uploaded != lastUploaded_) {
        lastDownloaded_ = downloaded;
        lastUploaded_ = uploaded;
        lastActivity_ = std::chrono::steady_clock::now();
    }
}

void URLTransfer::run() {
    initCurlOnce();
    const std::string failingURL = urlString();
    auto fail = [&](URLErrorCode code) { complete({.error = makeURLError(code, failingURL)}); };

    if (!request.url()) {
        return fail(URLErrorCode::unsupportedURL);
    }
    const std::string scheme = lowered(request.url()->scheme());
    if (scheme != "http" && scheme != "https") {
        return fail(URLErrorCode::unsupportedURL);
    }
    if (!request.url()->host()) {
        return fail(URLErrorCode::badURL);
    }
    // The trust challenge hooks into OpenSSL; another TLS library would
    // connect unverified, so it is refused.
    if (!curlUsesOpenSSL()) {
        return fail(URLErrorCode::secureConnectionFailed);
    }
    if (kind == Kind::download) {
        std::string pattern = (Sandbox::tmp() / "CFNetworkDownload_XXXXXX.tmp").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        int fd = mkstemps(name.data(), 4);
        if (fd < 0) {
            return fail(URLErrorCode::cannotCreateFile);
        }
        file_ = fdopen(fd, "wb");
        filePath_ = name.data();
        if (file_ == nullptr) {
            ::close(fd);
            std::error_code ignored;
            std::filesystem::remove(filePath_, ignored);
            return fail(URLErrorCode::cannotCreateFile);
        }
    }

    CURL* easy = curl_easy_init();
    CURLM* multi = curl_multi_init();
    curl_slist* headers = nullptr;
    easy_ = easy;
    const auto idle = idleTimeout();
    const URLSessionConfiguration& configuration = session->configuration();

    if (easy != nullptr && multi != nullptr) {
        curl_easy_setopt(easy, CURLOPT_URL, failingURL.c_str());
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
        // Never a proxy, whatever the environment says.
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
        curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(easy, CURLOPT_SSLVERSION,
                         configuration.TLSMinimumSupportedProtocol() == SSLProtocol::tls13
                             ? CURL_SSLVERSION_TLSv1_3
                             : CURL_SSLVERSION_TLSv1_2);
        // curl's own checks are off because the verify callback installed in
        // sslContextCallback does all of them (chain, host, delegate).
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
        curl_easy_setopt(easy, CURLOPT_SSL_SESSIONID_CACHE, 0L);
        curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, sslContextCallback);
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, this);
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(idle.count()));
        double resource = configuration.timeoutIntervalForResource();
        if (resource > 0 && resource < 365 * 24 * 3600.0) {
            curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(resource * 1000));
        }
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, headerCallback);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, writeCallback);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, progressCallback);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);

        const std::string& method = request.HTTPMethod();
        const std::optional<Bytes>& body = uploadBody ? uploadBody : request.HTTPBody();
        static const char kEmpty[] = "";
        if (method == "HEAD" && !body) {
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        }
        if (body) {
            // curl sends no body with NOBODY, so a HEAD with a body goes as a
            // custom request that onHeader ends once the reply's head is in.
            stopAfterHeaders_ = method == "HEAD";
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS,
                             body->empty() ? kEmpty : reinterpret_cast<const char*>(body->data()));
            if (method != "POST") {
                curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
            }
        } else if (method == "POST") {
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, kEmpty);
        } else if (method != "GET" && method != "HEAD") {
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
        }

        bool hasExpect = false;
        for (const auto& [name, value] : request.allHTTPHeaderFields()) {
            // A line break would smuggle another header or request.
            auto unsafe = [](const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; };
            if (name.empty() || unsafe(name) || unsafe(value) || name.find(':') != std::string::npos) {
                continue;
            }
            hasExpect = hasExpect || net_detail::headerNamesEqual(name, "Expect");
            std::string line = value.empty() ? name + ";" : name + ": " + value;
            headers = curl_slist_append(headers, line.c_str());
        }
        if (!hasExpect) {
            headers = curl_slist_append(headers, "Expect:");
        }
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    }

    CURLcode result = CURLE_FAILED_INIT;
    if (easy != nullptr && multi != nullptr && curl_multi_add_handle(multi, easy) == CURLM_OK) {
        {
            std::lock_guard lock(mutex_);
            multi_ = multi;
        }
        const auto started = std::chrono::steady_clock::now();
        lastActivity_ = started;
        const double resource = configuration.timeoutIntervalForResource();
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
    }

    char* effective = nullptr;
    if (easy != nullptr) {
        curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
    }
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
        if (!failure && cancelRequested_ && result != CURLE_OK) {
            failure = URLErrorCode::cancelled;
        }
    }
    if (stoppedAfterHeaders_ && result == CURLE_WRITE_ERROR) {
        result = CURLE_OK;
    }
    if (!failure && result != CURLE_OK) {
        failure = fileWriteFailed_ ? URLErrorCode::cannotWriteToFile : net_detail::urlErrorCodeForCurlCode(result);
        // Without a working network the platform says "offline" rather than
        // naming the host; loopback never counts as the network.
        if ((failure == URLErrorCode::cannotFindHost || failure == URLErrorCode::cannotConnectToHost) &&
            !isLoopbackHost(request.url()->host().value_or("")) &&
            Reachability::reachabilityForInternetConnection()->currentReachabilityStatus() ==
                NetworkStatus::notReachable) {
            failure = URLErrorCode::notConnectedToInternet;
        }
    }
    if (!failure && lowered(finalURL).starts_with("https:") && verifiedConnections_ == 0) {
        // A TLS connection that never reached the verify callback is not
        // trusted, whatever the reason.
        failure = URLErrorCode::serverCertificateUntrusted;
    }
    if (!failure && !outcome.response) {
        failure = URLErrorCode::badServerResponse;
    }

    if (file_ != nullptr) {
        if (std::fclose(file_) != 0 && !failure) {
            failure = URLErrorCode::cannotWriteToFile;
        }
        file_ = nullptr;
    }
    if (failure) {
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
    session->delegateQueue()->addOperation([job] {
        job->run();
        auto cleanUp = std::move(job->cleanUp);
        job->cleanUp = nullptr;
        cleanUp();
    });
}

void URLTransfer::runCompletion(Outcome& outcome) {
    if (kind == Kind::download) {
        if (downloadCompletion_) {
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
        if (outstandingFinished_) {
            return;
        }
        outstandingFinished_ = true;
    }
    URLSessionState& shared = *session->state_;
    bool lastOne = false;
    {
        std::lock_guard lock(shared.mutex);
        shared.outstanding.erase(identifier);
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
