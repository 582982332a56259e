// Drives the main run loop from a test's own thread, so main-queue work
// runs at points the test chooses.
#pragma once

#include <chrono>
#include <functional>

namespace testsupport {

// Runs main-queue work until `predicate` holds (true) or `timeout` passes
// (false).
bool waitOnMain(std::function<bool()> predicate, std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Runs the main-queue work that is due now, and what it posts.
void drainMain();

}  // namespace testsupport
