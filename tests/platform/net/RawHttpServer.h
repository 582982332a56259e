// A bare plain-HTTP listener on 127.0.0.1 that records each request exactly
// as it arrived (method line, headers, and a body of any method, which the
// sandbox server reads only for some methods) and answers every request with
// one fixed response.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nettest {

struct RawRequest {
    std::string head;  // request line and headers, CRLF-separated
    std::string body;  // Content-Length bytes after the head
};

class RawHttpServer {
public:
    // Answers with `response` verbatim, then closes the connection.
    explicit RawHttpServer(std::string response);
    ~RawHttpServer();
    RawHttpServer(const RawHttpServer&) = delete;
    RawHttpServer& operator=(const RawHttpServer&) = delete;

    std::string baseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::vector<RawRequest> requests() const;

private:
    void serve();

    std::string response_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<RawRequest> requests_;
};

}  // namespace nettest
