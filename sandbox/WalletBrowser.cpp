/*
 * Fetches one page from a loopback TLS server and reports where it redirects. open() lets
 * loopbackTarget judge the URL first, so a refused one causes no connection; get() then connects,
 * verifies, sends a GET and reads until the stream ends, and parseAnswer takes the bytes apart.
 * Refused URLs, failed connections and unreadable answers all come back as nullopt, while OpenSSL
 * setup failures go to ossl::fail. Each GET builds its own context, so no TLS state passes from
 * one to the next.
 */
#include "sandbox/WalletBrowser.h"

#include "sandbox/OpenSSLHandles.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string_view>

// Written on OpenSSL directly so that the Location header comes back byte
// for byte: a client that percent-decodes response headers would alter the
// return URL's items.

namespace sandbox {
namespace {

using SslContextPtr = std::unique_ptr<SSL_CTX, ossl::Deleter<SSL_CTX_free>>;
using SslPtr = std::unique_ptr<SSL, ossl::Deleter<SSL_free>>;

struct LoopbackTarget {
    std::string host;  // "127.0.0.1" or "localhost"
    std::string port = "443";
    std::string pathAndQuery;
};

struct Answer {
    int status = 0;
    std::optional<std::string> location;
    std::string body;
};

std::string lowercased(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The host, port and request target of an https URL on loopback, or nothing.
// Userinfo is not accepted, so "https://127.0.0.1@elsewhere/" cannot pass.
std::optional<LoopbackTarget> loopbackTarget(const std::string& url) {
    // The target is sent as written; such a byte would break the request line.
    if (std::any_of(url.begin(), url.end(), [](char c) { return c <= 0x20 || c >= 0x7f; })) {
        // Non-ASCII bytes are caught either way: a signed char makes them negative, an unsigned
        // one puts them above 0x7f.
        return std::nullopt;
    }
    // Group 1 is the host, 2 the port, 3 the path with its query; the fragment matches outside
    // these and is not sent.
    static const std::regex kURL(R"(https://([^/?#@:]+)(?::(\d{1,5}))?([/?][^#]*)?(#.*)?)", std::regex::icase);
    std::smatch parts;
    if (!std::regex_match(url, parts, kURL)) {
        return std::nullopt;
    }
    LoopbackTarget target;
    target.host = lowercased(parts[1].str());
    if (target.host != "127.0.0.1" && target.host != "localhost") {
        return std::nullopt;
    }
    if (parts[2].matched) {
        target.port = parts[2].str();
        // The pattern allows at most five digits, so stoi cannot overflow; 99999 gets this far and
        // fails the range check.
        if (const int port = std::stoi(target.port); port < 1 || port > 65535) {
            return std::nullopt;
        }
    }
    target.pathAndQuery = parts[3].str();
    if (target.pathAndQuery.empty() || target.pathAndQuery.front() == '?') {
        target.pathAndQuery.insert(0, "/");
    }
    return target;
}

SslContextPtr trustingOnly(const std::string& caPEM) {
    SslContextPtr context(SSL_CTX_new(TLS_client_method()));
    if (!context || SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION) != 1) {
        ossl::fail("making the wallet browser's TLS context");
    }
    // A fresh context's store is empty: the default paths are never loaded.
    const ossl::BioPtr bio = ossl::readBio(caPEM);
    // Adds certificates until readCertificate returns null, so a PEM text with several CAs trusts
    // them all.
    while (const ossl::X509Ptr certificate = ossl::readCertificate(bio.get())) {
        if (X509_STORE_add_cert(SSL_CTX_get_cert_store(context.get()), certificate.get()) != 1) {
            ossl::fail("trusting the wallet browser's CA");
        }
    }
    // Without this a client finishes the handshake even when the chain fails verification.
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
    return context;
}

// Parses an HTTP/1.1 answer read to the end of the connection.
std::optional<Answer> parseAnswer(const std::string& bytes) {
    const auto headersEnd = bytes.find("\r\n\r\n");
    static const std::regex kStatusLine(R"(HTTP/1\.[01] (\d{3})(?: [^\r\n]*)?)");
    std::smatch status;
    const std::string statusLine = bytes.substr(0, bytes.find("\r\n"));
    if (headersEnd == std::string::npos || !std::regex_match(statusLine, status, kStatusLine)) {
        return std::nullopt;
    }
    Answer answer;
    answer.status = std::stoi(status[1].str());
    answer.body = bytes.substr(headersEnd + 4);
    std::size_t start = statusLine.size() + 2;
    // The last header's CRLF is the first half of the blank line, so end equals headersEnd there
    // and start moves beyond it, ending the loop.
    while (start < headersEnd) {
        const auto end = bytes.find("\r\n", start);
        const std::string line = bytes.substr(start, end - start);
        start = end + 2;
        const auto colon = line.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        const std::string name = lowercased(line.substr(0, colon));
        const auto valueStart = line.find_first_not_of(" \t", colon + 1);
        const std::string value = valueStart == std::string::npos
                                      ? ""
                                      : line.substr(valueStart, line.find_last_not_of(" \t") + 1 - valueStart);
        // The first Location wins when several are sent.
        if (name == "location" && !answer.location) {
            answer.location = value;
        } else if (name == "content-length" && !value.empty() &&
                   value.find_first_not_of("0123456789") == std::string::npos) {
            // Only ever shortens: 10 received bytes with a length of 4 become 4, but with a length
            // of 20 they stay 10 instead of being padded with zeros.
            answer.body.resize(std::min(answer.body.size(), static_cast<std::size_t>(std::stoull(value))));
        }
    }
    return answer;
}

std::optional<Answer> get(const LoopbackTarget& target, const std::string& caPEM) {
    const SslContextPtr context = trustingOnly(caPEM);
    // Both loopback names mean 127.0.0.1, where the sandbox listens: no lookup.
    ossl::BioPtr connection(BIO_new_connect(("127.0.0.1:" + target.port).c_str()));
    if (!connection || BIO_do_connect(connection.get()) != 1) {
        // OpenSSL's error queue belongs to the thread, so leftovers would confuse later calls on
        // it.
        ERR_clear_error();
        return std::nullopt;
    }
    // A server that never answers fails the read instead of hanging the test.
    int descriptor = -1;
    BIO_get_fd(connection.get(), &descriptor);
    const timeval timeout{5, 0};
    // Set before the handshake, so it covers that too; the five seconds limit each blocking socket
    // call, not the whole exchange.
    setsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(descriptor, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);

    const SslPtr ssl(SSL_new(context.get()));
    if (!ssl) {
        ossl::fail("making the wallet browser's TLS connection");
    }
    // SSL_set_bio takes ownership and SSL_free frees the BIO, so the smart pointer must let go
    // first or it would be freed twice. Passing it for both reading and writing uses up one
    // reference.
    BIO* transport = connection.release();
    SSL_set_bio(ssl.get(), transport, transport);
    // Must precede SSL_connect, since the certificate's names are checked during the handshake. An
    // IP address is compared with the certificate's IP entries, a host name with its DNS entries.
    const bool named = target.host == "localhost"
                           ? SSL_set1_host(ssl.get(), "localhost") == 1
                           : X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl.get()), "127.0.0.1") == 1;
    if (!named) {
        ossl::fail("naming the wallet browser's server");
    }
    // Host carries the URL's own name although the socket goes to 127.0.0.1. "Connection: close"
    // matters because the read loop below stops only when the stream ends or fails.
    const std::string request = "GET " + target.pathAndQuery + " HTTP/1.1\r\nHost: " + target.host + ":" + target.port +
                                "\r\nAccept: */*\r\nConnection: close\r\n\r\n";
    // The conditions run left to right, so the request is written only after the handshake and
    // verification have succeeded.
    if (SSL_connect(ssl.get()) != 1 || SSL_get_verify_result(ssl.get()) != X509_V_OK ||
        SSL_write(ssl.get(), request.data(), static_cast<int>(request.size())) != static_cast<int>(request.size())) {
        ERR_clear_error();
        return std::nullopt;
    }
    std::string bytes;
    char buffer[16 * 1024];
    int count = 0;
    // A close, a timeout and an error all end the loop alike; parseAnswer then accepts whatever
    // arrived if its headers are complete.
    while ((count = SSL_read(ssl.get(), buffer, sizeof buffer)) > 0) {
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    ERR_clear_error();
    return parseAnswer(bytes);
}

}  // namespace

WalletBrowser::WalletBrowser(std::string caPEM) : caPEM_(std::move(caPEM)) {
    const ossl::BioPtr bio = ossl::readBio(caPEM_);
    // Checks just the first certificate, so a bad CA text fails at construction and not as an
    // unexplained empty result from open().
    if (!ossl::readCertificate(bio.get())) {
        throw std::runtime_error("sandbox: the wallet browser got no CA certificate");
    }
}

std::optional<std::string> WalletBrowser::open(const std::string& url) {
    // Cleared up front so that a failed open() does not show the previous answer.
    lastStatus_ = 0;
    lastBody_.clear();
    const std::optional<LoopbackTarget> target = loopbackTarget(url);
    const std::optional<Answer> answer = target ? get(*target, caPEM_) : std::nullopt;
    if (!answer) {
        return std::nullopt;
    }
    lastStatus_ = answer->status;
    lastBody_ = answer->body;
    if (answer->status >= 300 && answer->status < 400) {
        // Empty for a 3xx without a Location; lastStatus() still tells that case from a failed
        // connection.
        return answer->location;
    }
    return std::nullopt;
}

}  // namespace sandbox
