/*
 * Performs one HTTP exchange per call on a fresh connection and reports either the answer or the
 * step that failed. send() does the work: it builds a Connection, then connects, handshakes if
 * caPEM_ is not empty, writes and reads. Each step goes through Connection::run(), which sets a
 * deadline and blocks in await() on the connection's own io_context. With keep-alive on, the
 * finished Connection moves to open_ and lives until the next send() or destruction.
 */
#include "sandbox/LoopbackClient.h"

#include "sandbox/Beast.h"
#include "sandbox/OpenSSLHandles.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <stdexcept>

namespace sandbox {
namespace {

// Counts for each step anew, so connect, handshake, write and read together can take up to about
// 20 seconds.
constexpr std::chrono::seconds kStepTimeout{5};

// Starts one asynchronous step with `start` and runs `io` until it is done.
template <typename Start>
boost::system::error_code await(asio::io_context& io, Start start) {
    // Remains the result if run() returns without the handler having been called.
    boost::system::error_code result = asio::error::timed_out;
    // The trailing pack lets one handler serve connects, which pass only an error, and reads and
    // writes, which add a byte count.
    start([&result](const boost::system::error_code& error, auto&&...) { result = error; });
    // An io_context that ran out of work stays stopped; without this, run() would return at once
    // from the second step on.
    io.restart();
    io.run();
    return result;
}

}  // namespace

// Members are destroyed in reverse order, so the streams go before the TLS context and the
// io_context they use. send() fills either `plain` or `secure` before the first run().
struct LoopbackClient::Connection {
    asio::io_context io;
    asio::ssl::context tls{asio::ssl::context::tls_client};
    std::optional<beast::tcp_stream> plain;
    std::optional<beast::ssl_stream<beast::tcp_stream>> secure;

    beast::tcp_stream& lowest() { return secure ? beast::get_lowest_layer(*secure) : *plain; }

    // Puts the deadline on the TCP layer, below TLS, so it covers the handshake too. `step` is
    // compiled for both stream types, whichever is in use.
    template <typename Step>
    boost::system::error_code run(Step step) {
        lowest().expires_after(kStepTimeout);
        if (secure) {
            return await(io, [&](auto handler) { step(*secure, std::move(handler)); });
        }
        return await(io, [&](auto handler) { step(*plain, std::move(handler)); });
    }
};

// Parses only the first certificate, to fail early; send() reads them all. Empty text throws here,
// so a TLS client never takes the plain path in send().
LoopbackClient::LoopbackClient(const std::string& caPEM, std::string host, int port)
    : caPEM_(caPEM), host_(std::move(host)), port_(port) {
    const ossl::BioPtr bio = ossl::readBio(caPEM_);
    if (!ossl::readCertificate(bio.get())) {
        throw std::runtime_error("sandbox: the loopback client got no CA certificate");
    }
}

LoopbackClient::LoopbackClient(int port) : host_("127.0.0.1"), port_(port) {}

LoopbackClient::~LoopbackClient() = default;

LoopbackClient::Result LoopbackClient::post(const std::string& target, const std::string& body,
                                            const std::string& contentType, Headers headers) {
    headers.emplace("Content-Type", contentType);
    return send("POST", target, headers, body);
}

LoopbackClient::Result LoopbackClient::put(const std::string& target, const std::string& body,
                                           const std::string& contentType, Headers headers) {
    headers.emplace("Content-Type", contentType);
    return send("PUT", target, headers, body);
}

LoopbackClient::Result LoopbackClient::send(const std::string& method, const std::string& target,
                                            const Headers& headers, const std::string& body) {
    open_.reset();
    auto connection = std::make_unique<Connection>();
    Result result;
    if (!caPEM_.empty()) {
        SSL_CTX* context = connection->tls.native_handle();
        const ossl::BioPtr bio = ossl::readBio(caPEM_);
        // The store takes its own reference, so the handle may free its certificate after each
        // pass.
        while (const ossl::X509Ptr certificate = ossl::readCertificate(bio.get())) {
            X509_STORE_add_cert(SSL_CTX_get_cert_store(context), certificate.get());
        }
        // The SSL object copies these settings from the context when the stream is made, so they
        // must come before emplace().
        SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
        SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
        connection->secure.emplace(connection->io, connection->tls);
        SSL* ssl = connection->secure->native_handle();
        // The address must match an IP entry of the certificate, "localhost" a DNS name. A
        // mismatch fails the handshake.
        const bool named = host_ == "127.0.0.1" ? X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), "127.0.0.1") == 1
                                                : SSL_set1_host(ssl, host_.c_str()) == 1;
        if (!named) {
            ossl::fail("naming the loopback client's server");
        }
    } else {
        connection->plain.emplace(connection->io);
    }

    const tcp::endpoint server(asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(port_));
    if (connection->run([&](auto& stream, auto handler) {
            beast::get_lowest_layer(stream).async_connect(server, std::move(handler));
        })) {
        result.failure = Failure::connection;
        return result;
    }
    if (connection->secure) {
        const boost::system::error_code error = connection->run([](auto& stream, auto handler) {
            // tcp_stream has no async_handshake, and run() compiles this step for it as well.
            if constexpr (!std::is_same_v<std::decay_t<decltype(stream)>, beast::tcp_stream>) {
                stream.async_handshake(asio::ssl::stream_base::client, std::move(handler));
            }
        });
        if (error) {
            // Tells a rejected certificate from other handshake failures. A timeout before any
            // certificate was checked leaves X509_V_OK and so counts as `tls`.
            const long verified = SSL_get_verify_result(connection->secure->native_handle());
            ERR_clear_error();
            result.failure = verified != X509_V_OK ? Failure::verification : Failure::tls;
            return result;
        }
    }

    http::request<http::string_body> request;
    request.method_string(method);
    request.target(target);
    request.version(11);
    request.set(http::field::host, host_ + ":" + std::to_string(port_));
    for (const auto& [name, value] : headers) {
        request.insert(name, value);
    }
    // An empty POST or PUT comes here too, so it goes out with "Content-Length: 0".
    if (!body.empty() || method == "POST" || method == "PUT" || method == "PATCH") {
        request.body() = body;
        request.prepare_payload();
    }
    request.keep_alive(keepAlive_);

    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.body_limit(64 * 1024 * 1024);
    // A HEAD answer may state a Content-Length without a body; the parser would otherwise wait for
    // those bytes.
    parser.skip(method == "HEAD");
    // The answer is read only if the write succeeded.
    if (connection->run([&](auto& stream, auto handler) { http::async_write(stream, request, std::move(handler)); }) ||
        connection->run(
            [&](auto& stream, auto handler) { http::async_read(stream, buffer, parser, std::move(handler)); })) {
        ERR_clear_error();
        result.failure = Failure::exchange;
        return result;
    }
    http::response<http::string_body> message = parser.release();
    Response answer;
    answer.status = static_cast<int>(message.result_int());
    for (const auto& field : message) {
        answer.headers.emplace(std::string(field.name_string()), std::string(field.value()));
    }
    answer.body = std::move(message.body());
    result.answer = std::move(answer);
    if (keepAlive_) {
        open_ = std::move(connection);
    }
    return result;
}

}  // namespace sandbox
