// The URL session's TLS 1.2 floor against a server that offers TLS 1.1 at
// most. The system's OpenSSL configuration refuses TLS 1.1 by itself, which
// would hide a missing floor, so this suite runs under a permissive one
// (OPENSSL_CONF, set by the build for this executable only); the first test
// shows that the process really can speak TLS 1.1.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/net/URLError.h"
#include "platform/net/URLSession.h"
#include "platform/security/Certificate.h"
#include "platform/security/ServerTrust.h"
#include "platform/security/testing/TrustAnchorsForTesting.h"
#include "tests/platform/net/NetTestSupport.h"
#include "tests/support/LoopbackListener.h"
#include "tests/support/SandboxFixture.h"
#include "tests/support/TestPKI.h"

namespace {

using namespace nettest;

// Deleter for ContextPtr. unique_ptr skips it for a null pointer, so a failed SSL_CTX_new simply
// leaves an empty pointer that callers test before use.
struct ContextFree {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
using ContextPtr = std::unique_ptr<SSL_CTX, ContextFree>;

// An HTTPS server on 127.0.0.1 that speaks TLS 1.0 and 1.1 only, with the
// test PKI's server chain, and answers each request with "ok".
class TLS11Server {
public:
    // Builds the context completely before opening a socket. The configured flag carries the
    // outcome from step to step, so a failure skips the later steps but still reaches the shared
    // cleanup, and the exception is thrown after the BIOs have been freed.
    TLS11Server() : context_(SSL_CTX_new(TLS_server_method())) {
        const auto credentials = testsupport::testPKI().serverCredentials();
        // A memory BIO reads straight from the caller's buffer without copying it, so credentials
        // has to stay alive until both BIOs are freed below.
        BIO* chain = BIO_new_mem_buf(credentials.certificateChainPEM.data(),
                                     static_cast<int>(credentials.certificateChainPEM.size()));
        BIO* key =
            BIO_new_mem_buf(credentials.privateKeyPEM.data(), static_cast<int>(credentials.privateKeyPEM.size()));
        // The version range makes TLS 1.1 the highest on offer. Security level 0 is needed as
        // well, because stricter levels can rule out the SHA-1 based signatures these old versions
        // rely on, and the handshake would then fail for a reason other than the version.
        bool configured = context_ && chain != nullptr && key != nullptr &&
                          SSL_CTX_set_min_proto_version(context_.get(), TLS1_VERSION) == 1 &&
                          SSL_CTX_set_max_proto_version(context_.get(), TLS1_1_VERSION) == 1 &&
                          SSL_CTX_set_cipher_list(context_.get(), "DEFAULT@SECLEVEL=0") == 1;
        // The first certificate in the PEM text is the server's own, and those after it are
        // intermediates sent along with it. PEM_read_bio_X509 returns null at the end of the text,
        // which ends the inner loop.
        if (X509* leaf = configured ? PEM_read_bio_X509(chain, nullptr, nullptr, nullptr) : nullptr) {
            configured = SSL_CTX_use_certificate(context_.get(), leaf) == 1;
            X509_free(leaf);
            while (X509* intermediate = PEM_read_bio_X509(chain, nullptr, nullptr, nullptr)) {
                // add1 takes its own reference, so the local one is freed either way. After a
                // failure the loop keeps reading, but adds nothing more.
                configured = configured && SSL_CTX_add1_chain_cert(context_.get(), intermediate) == 1;
                X509_free(intermediate);
            }
        } else {
            configured = false;
        }
        // The key is loaded after the certificate because OpenSSL then checks that the two match,
        // and a mismatched pair shows up here instead of in a handshake.
        if (EVP_PKEY* privateKey = configured ? PEM_read_bio_PrivateKey(key, nullptr, nullptr, nullptr) : nullptr) {
            configured = SSL_CTX_use_PrivateKey(context_.get(), privateKey) == 1;
            EVP_PKEY_free(privateKey);
        } else {
            configured = false;
        }
        BIO_free(chain);
        BIO_free(key);
        // Reading up to the end of the PEM text leaves an error in this thread's OpenSSL queue
        // even on success. It is cleared so that later calls on the thread don't report it.
        ERR_clear_error();
        if (!configured) {
            throw std::runtime_error("cannot configure the TLS 1.1 server");
        }
        // The thread starts last: serve() reads the context and the listener without a lock, so
        // both must be final by then. A configuration error thrown earlier also leaves no running
        // thread behind.
        listener_ = testsupport::listenOnLoopback("TLS 1.1 server", port_);
        thread_ = std::thread([this] { serve(); });
    }
    ~TLS11Server() {
        // The order matters: the flag ends the loop, join() waits for the connection being served,
        // and the listener is closed once no thread can be accepting on it.
        stopping_ = true;
        thread_.join();
        ::close(listener_);
    }
    TLS11Server(const TLS11Server&) = delete;
    TLS11Server& operator=(const TLS11Server&) = delete;

    std::string baseURL() const { return "https://127.0.0.1:" + std::to_string(port_); }
    int port() const { return port_; }
    int handshakes() const { return handshakes_; }
    int requests() const { return requests_; }

private:
    // Runs on thread_ and serves one connection at a time. The bounded wait in acceptWithin lets
    // the loop look at stopping_ again when no client arrives.
    void serve() {
        while (!stopping_) {
            const int connection = testsupport::acceptWithin(listener_, 20);
            if (connection < 0) {
                continue;
            }
            // A client that connects and then stays silent would block the read, and with it the
            // join in the destructor. Each receive therefore gives up after five seconds.
            timeval limit{5, 0};
            ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            SSL* ssl = SSL_new(context_.get());
            SSL_set_fd(ssl, connection);
            // A client that insists on TLS 1.2 or later fails here, so neither counter moves and
            // the connection is just released.
            if (SSL_accept(ssl) == 1) {
                ++handshakes_;
                std::string received;
                char buffer[4096];
                int got = 0;
                // The blank line that ends the request header may be split between two reads, so
                // the search covers everything received so far. A close, an error or the time
                // limit gives zero or less and ends the loop.
                while (received.find("\r\n\r\n") == std::string::npos &&
                       (got = SSL_read(ssl, buffer, sizeof buffer)) > 0) {
                    received.append(buffer, static_cast<std::size_t>(got));
                }
                if (received.find("\r\n\r\n") != std::string::npos) {
                    // Counted before the reply is written, so a client that has read the reply can
                    // rely on the new count.
                    ++requests_;
                    static const std::string kReply =
                        "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
                    SSL_write(ssl, kReply.data(), static_cast<int>(kReply.size()));
                }
                SSL_shutdown(ssl);
            }
            SSL_free(ssl);
            ERR_clear_error();
            ::close(connection);
        }
    }

    ContextPtr context_;
    int listener_ = -1;
    int port_ = 0;
    // The flag and the counters are shared between the serving thread and the test's thread
    // without a lock, hence the atomics.
    std::atomic<bool> stopping_{false};
    std::atomic<int> handshakes_{0};
    std::atomic<int> requests_{0};
    std::thread thread_;
};

// The protocol a client with OpenSSL's defaults (the process's
// configuration, no floor of its own) agrees with `port`; empty when the
// handshake fails.
std::string negotiatedByDefaultClient(int port) {
    // No version limits are set here, so the process's OpenSSL configuration decides them. An
    // OpenSSL client doesn't verify the server's certificate by default, so the test PKI needs no
    // trust setup for this probe.
    ContextPtr context(SSL_CTX_new(TLS_client_method()));
    int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    std::string protocol;
    if (context && socket >= 0 && ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        SSL* ssl = SSL_new(context.get());
        SSL_set_fd(ssl, socket);
        if (SSL_connect(ssl) == 1) {
            protocol = SSL_get_version(ssl);
            SSL_write(ssl, "GET / HTTP/1.1\r\nHost: x\r\n\r\n", 27);
            char buffer[256];
            // Reading until the server ends the connection makes sure the request has been counted
            // before this function returns, which the caller's check of requests() depends on.
            while (SSL_read(ssl, buffer, sizeof buffer) > 0) {
            }
            SSL_shutdown(ssl);
        }
        SSL_free(ssl);
    }
    ERR_clear_error();
    if (socket >= 0) {
        ::close(socket);
    }
    return protocol;
}

// Trusts the test PKI's root while a test runs, so that an untrusted chain can't be the cause of a
// refusal. Each test gets a new server whose counters start at zero.
class TLSFloorTest : public testsupport::SandboxTest {
protected:
    TLSFloorTest() {
        platform::TrustAnchorsForTesting::setAdditionalSystemAnchors(
            {platform::Certificate::fromDER(testsupport::testPKI().rootCA().der)});
    }
    ~TLSFloorTest() override { platform::TrustAnchorsForTesting::setAdditionalSystemAnchors({}); }

    TLS11Server server;
    std::shared_ptr<platform::OperationQueue> queue = std::make_shared<platform::OperationQueue>("tls floor tests");
};

TEST_F(TLSFloorTest, ThisProcessCanSpeakTLS11) {
    // Without it the session's floor would be untested.
    EXPECT_EQ(negotiatedByDefaultClient(server.port()), "TLSv1.1")
        << "run with OPENSSL_CONF naming the permissive configuration the build writes";
    EXPECT_EQ(server.requests(), 1);
}

TEST_F(TLSFloorTest, AServerOfferingOnlyTLS11IsRefused) {
    // A configuration asking for less still gets TLS 1.2 at least.
    for (auto minimum : {platform::SSLProtocol::tls11, platform::SSLProtocol::tls12, platform::SSLProtocol::tls13}) {
        auto configuration = platform::URLSessionConfiguration::defaultSessionConfiguration();
        configuration.setTLSMinimumSupportedProtocol(minimum);
        auto delegate = std::make_shared<RecordingDelegate>();
        auto session = platform::URLSession::sessionWithConfiguration(configuration, delegate, queue);
        auto result = runData(*session, request(server.baseURL() + "/pay"));
        ASSERT_NE(result.error, nullptr);
        EXPECT_EQ(result.error->domain(), platform::kURLErrorDomain);
        EXPECT_EQ(result.error->code(), static_cast<std::int64_t>(platform::URLErrorCode::secureConnectionFailed));
        EXPECT_EQ(result.error->localizedDescription(),
                  "An SSL error has occurred and a secure connection to the server cannot be made.");
        EXPECT_FALSE(result.data);
        // The protocol version is settled before a certificate is sent, so there is no server
        // trust to ask the delegate about.
        EXPECT_TRUE(delegate->challenges().empty());
    }
    // These totals cover all three rounds: the refusal happened during the handshake, and no
    // request reached the server.
    EXPECT_EQ(server.handshakes(), 0);
    EXPECT_EQ(server.requests(), 0);
}

}  // namespace
