// An HTTP/1.1 client of the sandbox's servers for tests: it sends one request
// per connection to 127.0.0.1 and reads the answer, with header values
// exactly as sent. Over TLS (1.2 or later) it trusts only the given CA
// certificates and checks the server's certificate against the host name it
// was made for ("127.0.0.1" or "localhost"). Every step times out after five
// seconds, so a server that never answers fails the request.
//
// Thread safety: one caller at a time.
#pragma once

#include "sandbox/Headers.h"
#include "sandbox/Response.h"

#include <memory>
#include <optional>
#include <string>

namespace sandbox {

class LoopbackClient {
public:
    enum class Failure { none = 0, connection = 1, verification = 2, tls = 3, exchange = 4 };

    // The server's answer, or the step that failed.
    struct Result {
        std::optional<Response> answer;
        Failure failure = Failure::none;

        explicit operator bool() const { return answer.has_value(); }
        const Response* operator->() const { return &*answer; }
    };

    // A TLS client of 127.0.0.1:`port` that names the server `host`. Throws
    // std::runtime_error when `caPEM` holds no certificate.
    LoopbackClient(const std::string& caPEM, std::string host, int port);
    // A plain-HTTP client of 127.0.0.1:`port`.
    explicit LoopbackClient(int port);
    ~LoopbackClient();

    LoopbackClient(const LoopbackClient&) = delete;
    LoopbackClient& operator=(const LoopbackClient&) = delete;

    // Sends `method` to `target` (path and query, as written) with `headers`
    // and `body`; a body goes with its Content-Length. A HEAD answer has no
    // body.
    Result send(const std::string& method, const std::string& target, const Headers& headers = {},
                const std::string& body = {});
    Result get(const std::string& target, const Headers& headers = {}) { return send("GET", target, headers); }
    Result head(const std::string& target) { return send("HEAD", target); }
    Result del(const std::string& target) { return send("DELETE", target); }
    Result post(const std::string& target, const std::string& body, const std::string& contentType,
                Headers headers = {});
    Result put(const std::string& target, const std::string& body, const std::string& contentType,
               Headers headers = {});

    // When set, the client asks for keep-alive and leaves each connection
    // open after the answer until the next request or its destruction, as a
    // browser would; the server still closes it.
    void setKeepAlive(bool keepAlive) { keepAlive_ = keepAlive; }

private:
    struct Connection;

    std::string caPEM_;  // empty for plain HTTP
    std::string host_;
    int port_;
    bool keepAlive_ = false;
    std::unique_ptr<Connection> open_;  // the kept-alive connection
};

}  // namespace sandbox
