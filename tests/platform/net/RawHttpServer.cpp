#include "tests/platform/net/RawHttpServer.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace nettest {

RawHttpServer::RawHttpServer(std::string response) : response_(std::move(response)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("raw server: cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

RawHttpServer::~RawHttpServer() {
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
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, 20) <= 0) {
            continue;
        }
        int connection = ::accept(listener_, nullptr, nullptr);
        if (connection < 0) {
            continue;
        }
        std::string received;
        RawRequest request;
        bool complete = false;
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
                    length = std::strtoul(request.head.c_str() + at + std::string(name).size(), nullptr, 10);
                }
            }
            if (received.size() >= end + 4 + length) {
                request.body = received.substr(end + 4, length);
                complete = true;
            }
        }
        if (complete) {
            {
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
