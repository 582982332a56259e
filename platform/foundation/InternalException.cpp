/*
 * Builds an exception whose text and call stack are fixed at construction, leaving frames to be
 * symbolized on request.
 */
#include "platform/foundation/InternalException.h"

#include "platform/foundation/UncaughtExceptionHandler.h"

namespace platform {

// The base class is initialised first, so `name` and `reason` are still whole when joined, before
// the moves empty them.
InternalException::InternalException(std::string name, std::string reason, nlohmann::json userInfo)
    : std::runtime_error(name + ": " + reason),
      name_(std::move(name)),
      reason_(std::move(reason)),
      userInfo_(std::move(userInfo)),
      callStack_(captureCallStack(1)) {}

std::vector<std::string> InternalException::callStackSymbols() const { return symbolizeCallStack(callStack_); }

}  // namespace platform
