// The listening socket of the test servers: TCP on a free port of 127.0.0.1.
#pragma once

namespace testsupport {

// A socket listening on 127.0.0.1; its port goes to `port`. Throws
// std::runtime_error naming `server` when none can be made.
int listenOnLoopback(const char* server, int& port);

// The next connection to `listener`, or -1 when none comes within
// `milliseconds`.
int acceptWithin(int listener, int milliseconds);

}  // namespace testsupport
