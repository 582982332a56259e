/*
 * Forwards to the main run loop, which runs queued work on the calling thread while the test
 * waits.
 */
#include "tests/support/RunLoopHelpers.h"

#include <utility>

#include "platform/foundation/RunLoop.h"

namespace testsupport {

bool waitOnMain(std::function<bool()> predicate, std::chrono::milliseconds timeout) {
    return platform::RunLoop::main().runUntil(std::move(predicate), timeout);
}

void drainMain() { platform::RunLoop::main().drain(); }

}  // namespace testsupport
