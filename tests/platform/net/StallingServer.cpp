/*
 * Accepts connections on one background thread, discards what arrives and never writes a byte, so
 * clients are left waiting. The thread alone touches the list of open connections while it runs,
 * and the counter and the stop flag are atomic for use from outside.
 */
#include "tests/platform/net/StallingServer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "tests/support/LoopbackListener.h"

namespace nettest {

StallingServer::StallingServer() {
    listener_ = testsupport::listenOnLoopback("stalling server", port_);
    thread_ = std::thread([this] { serve(); });
}

StallingServer::~StallingServer() {
    stopping_ = true;
    // After the join nobody else uses the connection list, so it can be walked and closed here.
    thread_.join();
    for (int connection : connections_) {
        ::close(connection);
    }
    ::close(listener_);
}

void StallingServer::serve() {
    while (!stopping_) {
        // Rebuilt each round because connections come and go. Index 0 is the listener, and the
        // clients start at 1.
        std::vector<pollfd> waiting{{listener_, POLLIN, 0}};
        for (int connection : connections_) {
            waiting.push_back({connection, POLLIN, 0});
        }
        if (::poll(waiting.data(), waiting.size(), 20) <= 0) {
            continue;
        }
        // What the clients send is read and dropped; a client that has gone
        // is closed here.
        for (std::size_t i = 1; i < waiting.size(); ++i) {
            if ((waiting[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                continue;
            }
            char buffer[4096];
            // Does not block even when the socket was reported ready but has nothing to read. That
            // case sets EAGAIN and keeps the connection.
            const ssize_t got = ::recv(waiting[i].fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                ::close(waiting[i].fd);
                // Removed so that the destructor does not close the number again. The loop walks
                // `waiting`, so this does not disturb it.
                std::erase(connections_, waiting[i].fd);
            }
        }
        if ((waiting[0].revents & POLLIN) != 0) {
            // Done after the clients, since the system may reuse a descriptor number that was
            // closed just above.
            int connection = ::accept(listener_, nullptr, nullptr);
            if (connection >= 0) {
                connections_.push_back(connection);
                ++accepted_;
            }
        }
    }
}

}  // namespace nettest
