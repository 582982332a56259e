/*
 * Opens a loopback TCP listener on a port the kernel picks and waits a bounded time for
 * connections; the caller closes the sockets.
 */
#include "tests/support/LoopbackListener.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace testsupport {

int listenOnLoopback(const char* server, int& port) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The zeroed address asks bind for port 0, meaning any free port, so getsockname must follow
    // to learn which one was given.
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener, 8) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (listener >= 0) {
            ::close(listener);
        }
        throw std::runtime_error(std::string(server) + ": cannot listen on 127.0.0.1");
    }
    port = ntohs(address.sin_port);
    return listener;
}

int acceptWithin(int listener, int milliseconds) {
    pollfd waiting{listener, POLLIN, 0};
    // Zero means the time ran out and a negative result means poll failed; both give -1.
    if (::poll(&waiting, 1, milliseconds) <= 0) {
        return -1;
    }
    return ::accept(listener, nullptr, nullptr);
}

}  // namespace testsupport
