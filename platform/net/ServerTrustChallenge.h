// The TLS server-trust challenge. At every handshake a transfer makes,
// OpenSSL's own chain verification is replaced by a callback that hands the
// chain the server sent to the transfer (URLTransfer::admitPeer); the
// transfer hands it with the host to the session delegate as one
// ServerTrustChallenge and waits for the answer, which decides whether the
// connection goes on. Internal to platform/net.
//
// Thread-safety: send(), wait() and verdict() are called on the transfer
// thread; answer() and wake() may be called from any thread.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/AuthenticationChallenge.h"
#include "platform/net/URLCredential.h"
#include "platform/net/URLError.h"
#include "platform/security/ServerTrust.h"

namespace platform {
class URLSession;
class URLSessionDelegate;
}  // namespace platform

namespace platform::net_detail {

class ServerTrustChallenge : public std::enable_shared_from_this<ServerTrustChallenge> {
public:
    // libcurl's CURLOPT_SSL_CTX_FUNCTION, with the URLTransfer as `transfer`:
    // puts the verify callback on the connection's SSL_CTX, keeps TLS 1.2 at
    // least and turns session resumption off (a resumed session would skip
    // the certificate and so the challenge).
    static CURLcode installOnContext(CURL* easy, void* sslContext, void* transfer);

    // The challenge of `trust`, evaluated for the connection to host:port.
    ServerTrustChallenge(ServerTrustPtr trust, std::string host, int port);
    ServerTrustChallenge(const ServerTrustChallenge&) = delete;
    ServerTrustChallenge& operator=(const ServerTrustChallenge&) = delete;

    // Hands the challenge to `delegate` on the session's delegate queue. A
    // completion the delegate drops without calling answers "cancel", so
    // wait() never waits for an answer that cannot come.
    void send(const std::shared_ptr<URLSession>& session, const std::shared_ptr<URLSessionDelegate>& delegate);
    // The first answer counts; later ones are ignored.
    void answer(AuthChallengeDisposition disposition, URLCredentialPtr credential);
    // Makes wait() look at its `stopped` again.
    void wake();
    // Waits up to `timeout` for the answer or until `stopped` holds; true
    // once answered.
    bool wait(std::chrono::milliseconds timeout, const std::function<bool()>& stopped);
    // REQUIRES: answered. Null when the answer admits the server that sent
    // `chain`; otherwise the error the transfer ends with.
    std::optional<URLErrorCode> verdict(std::vector<CertificatePtr> chain) const;

private:
    const ServerTrustPtr trust_;
    const std::string host_;
    const int port_;

    mutable std::mutex mutex_;
    std::condition_variable answeredOrWoken_;
    bool answered_ = false;
    AuthChallengeDisposition disposition_ = AuthChallengeDisposition::cancelAuthenticationChallenge;
    URLCredentialPtr credential_;
};

}  // namespace platform::net_detail
