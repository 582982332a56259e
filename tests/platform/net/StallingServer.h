// A listener on 127.0.0.1 that accepts every connection, reads whatever
// arrives and never answers: no TLS handshake, no HTTP reply. Connections
// stay open until the server is destroyed.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

namespace nettest {

class StallingServer {
public:
    StallingServer();
    ~StallingServer();
    StallingServer(const StallingServer&) = delete;
    StallingServer& operator=(const StallingServer&) = delete;

    int port() const { return port_; }
    // Connections accepted so far.
    int accepted() const { return accepted_; }

private:
    void serve();

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> accepted_{0};
    std::thread thread_;
    std::vector<int> connections_;  // the server thread's, open ones only
};

}  // namespace nettest
