/*
 * Bridges the certificate check inside a TLS handshake, which needs its result at once, to a
 * session delegate that answers later on its own queue. installOnContext() sets up verifyCallback,
 * which hands copies of the peer's chain to the transfer and lets its result decide the handshake.
 * For a challenge, send() queues the question, wait() blocks for the reply, answer() stores it and
 * wakes the waiter, and verdict() turns it into an error or nothing. The mutex guards the stored
 * reply, and verdict() has meaning only once there is one.
 */
#include "platform/net/ServerTrustChallenge.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <utility>

#include "platform/net/URLSession.h"
#include "platform/net/URLTransfer.h"

namespace platform::net_detail {

namespace {

// Answers "cancel" when the last copy of the delegate's completion goes
// without having been called.
struct AnswerGuard {
    explicit AnswerGuard(std::shared_ptr<ServerTrustChallenge> c) : challenge(std::move(c)) {}
    // After a real answer this changes nothing, because answer() keeps the first one.
    ~AnswerGuard() { challenge->answer(AuthChallengeDisposition::cancelAuthenticationChallenge, nullptr); }
    AnswerGuard(const AnswerGuard&) = delete;
    AnswerGuard& operator=(const AnswerGuard&) = delete;
    std::shared_ptr<ServerTrustChallenge> challenge;
};

// Replaces OpenSSL's chain verification for the connection: the chain goes
// to the trust challenge, whose answer decides. The challenge gets copies:
// libssl goes on using its own certificates on this thread after the
// callback (checking the handshake's signature with the leaf's key fills
// caches inside it), while the challenge's last holder may free them on the
// delegate queue.
int verifyCallback(X509_STORE_CTX* context, void* user) {
    auto* transfer = static_cast<URLTransfer*>(user);
    std::vector<CertificatePtr> chain;
    X509* leaf = X509_STORE_CTX_get0_cert(context);
    if (auto certificate = Certificate::copyOf(leaf)) {
        chain.push_back(std::move(certificate));
    }
    if (STACK_OF(X509)* sent = X509_STORE_CTX_get0_untrusted(context)) {
        for (int i = 0; i < sk_X509_num(sent); ++i) {
            X509* certificate = sk_X509_value(sent, i);
            // The certificates sent normally include the leaf, which is already first in the
            // chain, so it is skipped by pointer or by content. A leaf sent with one intermediate
            // gives two entries, not three.
            if (certificate == leaf || (leaf != nullptr && X509_cmp(certificate, leaf) == 0)) {
                continue;
            }
            if (auto made = Certificate::copyOf(certificate)) {
                chain.push_back(std::move(made));
            }
        }
    }
    // An empty chain is refused without asking the transfer.
    bool admitted = !chain.empty() && transfer->admitPeer(std::move(chain));
    X509_STORE_CTX_set_error(context, admitted ? X509_V_OK : X509_V_ERR_APPLICATION_VERIFICATION);
    return admitted ? 1 : 0;
}

}  // namespace

CURLcode ServerTrustChallenge::installOnContext(CURL*, void* sslContext, void* transfer) {
    auto* context = static_cast<SSL_CTX*>(sslContext);
    // Without SSL_VERIFY_PEER a client would carry on with the handshake whatever the callback
    // returned.
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_cert_verify_callback(context, verifyCallback, transfer);
    // A resumed session brings no certificate to verify and would bypass the callback, hence no
    // session cache and no tickets.
    SSL_CTX_set_session_cache_mode(context, SSL_SESS_CACHE_OFF);
    SSL_CTX_set_options(context, SSL_OP_NO_TICKET);
    // Only raises the minimum: a stricter one stays, while 0, OpenSSL's value for "lowest
    // supported", becomes TLS 1.2.
    if (SSL_CTX_get_min_proto_version(context) < TLS1_2_VERSION) {
        SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    }
    return CURLE_OK;
}

ServerTrustChallenge::ServerTrustChallenge(ServerTrustPtr trust, std::string host, int port)
    : trust_(std::move(trust)), host_(std::move(host)), port_(port) {}

void ServerTrustChallenge::send(const std::shared_ptr<URLSession>& session,
                                const std::shared_ptr<URLSessionDelegate>& delegate) {
    // The guard is shared by the queued operation and the completion, so an operation dropped
    // unrun also ends in a cancel. shared_from_this() requires the challenge to be owned by a
    // shared_ptr already.
    auto guard = std::make_shared<AnswerGuard>(shared_from_this());
    AuthenticationChallenge challenge(
        URLProtectionSpace(host_, port_, "https", kURLAuthenticationMethodServerTrust, trust_));
    session->delegateQueue()->addOperation([owner = session, delegate, challenge, guard]() {
        delegate->didReceiveChallenge(*owner, challenge,
                                      [guard](AuthChallengeDisposition answer, URLCredentialPtr given) {
                                          guard->challenge->answer(answer, std::move(given));
                                      });
    });
}

void ServerTrustChallenge::answer(AuthChallengeDisposition disposition, URLCredentialPtr credential) {
    std::lock_guard lock(mutex_);
    if (answered_) {
        return;
    }
    answered_ = true;
    disposition_ = disposition;
    credential_ = std::move(credential);
    answeredOrWoken_.notify_all();
}

// Stores no answer; it makes wait() look at `stopped` again. Taking the mutex keeps the
// notification from falling between the waiter's check and its sleep, where it would be lost.
void ServerTrustChallenge::wake() {
    std::lock_guard lock(mutex_);
    answeredOrWoken_.notify_all();
}

// False means that the time ran out or `stopped` became true with no answer in. `stopped` runs
// with the mutex held, so it must not call this challenge's locking methods.
bool ServerTrustChallenge::wait(std::chrono::milliseconds timeout, const std::function<bool()>& stopped) {
    std::unique_lock lock(mutex_);
    answeredOrWoken_.wait_for(lock, timeout, [&] { return answered_ || stopped(); });
    return answered_;
}

std::optional<URLErrorCode> ServerTrustChallenge::verdict(std::vector<CertificatePtr> chain) const {
    AuthChallengeDisposition disposition;
    URLCredentialPtr credential;
    {
        // The reply is copied out so that the evaluation below, which may be slow, runs without
        // the lock.
        std::lock_guard lock(mutex_);
        disposition = disposition_;
        credential = credential_;
    }
    switch (disposition) {
        case AuthChallengeDisposition::useCredential:
            // The credential must be for the very trust that was challenged; a missing one or one
            // for another trust is refused.
            if (credential && credential->serverTrust() == trust_) {
                return std::nullopt;
            }
            return URLErrorCode::serverCertificateUntrusted;
        case AuthChallengeDisposition::performDefaultHandling: {
            // A fresh trust: the delegate may have changed the challenged one.
            auto fresh = ServerTrust::create(std::move(chain), TrustPolicy::ssl(host_));
            // A trust that could not be created counts as untrusted.
            if (fresh && isTrusted(fresh->evaluate())) {
                return std::nullopt;
            }
            return URLErrorCode::serverCertificateUntrusted;
        }
        case AuthChallengeDisposition::cancelAuthenticationChallenge:
        case AuthChallengeDisposition::rejectProtectionSpace:
            break;
    }
    return URLErrorCode::cancelled;
}

}  // namespace platform::net_detail
