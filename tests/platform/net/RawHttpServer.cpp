/*
 * Runs a small HTTP server on one background thread, which takes one connection at a time,
 * collects the request, stores it and sends the fixed response. Tests read the stored requests
 * from their own thread, so that list is guarded by the mutex, and an atomic flag ends the loop.
 */
#include "tests/platform/net/RawHttpServer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/LoopbackListener.h"

namespace nettest {

RawHttpServer::RawHttpServer(std::string response) : response_(std::move(response)) {
    listener_ = testsupport::listenOnLoopback("raw server", port_);
    // Started in the constructor's body, when all members are initialised and the port is known.
    thread_ = std::thread([this] { serve(); });
}

RawHttpServer::~RawHttpServer() {
    // The order matters: the flag ends the loop, the join waits for it, and only then is the
    // listener closed, so `serve` never uses a closed descriptor.
    stopping_ = true;
    thread_.join();
    ::close(listener_);
}

std::vector<RawRequest> RawHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void RawHttpServer::serve() {
    while (!stopping_) {
        // The bounded wait lets the loop look at the stop flag again when no client comes.
        const int connection = testsupport::acceptWithin(listener_, 20);
        if (connection < 0) {
            continue;
        }
        std::string received;
        RawRequest request;
        bool complete = false;
        // Keeps a client that never finishes its request from holding the only thread.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!complete && std::chrono::steady_clock::now() < deadline) {
            pollfd readable{connection, POLLIN, 0};
            if (::poll(&readable, 1, 20) <= 0) {
                continue;
            }
            char buffer[4096];
            ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0) {
                break;
            }
            received.append(buffer, static_cast<std::size_t>(got));
            auto end = received.find("\r\n\r\n");
            if (end == std::string::npos) {
                continue;
            }
            request.head = received.substr(0, end);
            std::size_t length = 0;
            for (const char* name : {"\r\nContent-Length:", "\r\ncontent-length:"}) {
                auto at = request.head.find(name);
                if (at != std::string::npos) {
                    // strtoul skips the space after the colon and stops at the line end. Without
                    // the header the length stays 0 and the request ends with its head.
                    length = std::strtoul(request.head.c_str() + at + std::string(name).size(), nullptr, 10);
                }
            }
            // The 4 is the blank line's CRLF pair: with the head ending at 50 and a body of 7, the
            // request is complete at 61 bytes.
            if (received.size() >= end + 4 + length) {
                request.body = received.substr(end + 4, length);
                complete = true;
            }
        }
        if (complete) {
            {
                // Stored before the reply goes out, so a client that has its answer finds its
                // request in the list.
                std::lock_guard lock(mutex_);
                requests_.push_back(request);
            }
            ::send(connection, response_.data(), response_.size(), MSG_NOSIGNAL);
        }
        ::shutdown(connection, SHUT_RDWR);
        ::close(connection);
    }
}

}  // namespace nettest
