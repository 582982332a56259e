// The process's uncaught-exception hook. An exception that leaves every
// handler reaches std::terminate; before the process aborts, the installed
// handler receives it as an ExceptionRecord (name, reason, user info and call
// stack), the way the platform hands its exception objects to such a hook.
//
// Thread safety: the handler may be read and replaced from any thread; it is
// called on the thread whose exception was not caught.
#pragma once

#include <exception>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

struct ExceptionRecord {
    std::string name;
    std::string reason;
    nlohmann::json userInfo;  // an object, or null
    std::vector<std::string> callStackSymbols;
};

using UncaughtExceptionHandler = void (*)(const ExceptionRecord&);

// The handler installed now, or nullptr.
UncaughtExceptionHandler getUncaughtExceptionHandler();
// Installs `handler` (nullptr removes it). The first call also installs the
// terminate hook that runs it.
void setUncaughtExceptionHandler(UncaughtExceptionHandler handler);

// The record for an exception: InternalException keeps its own name, reason,
// user info and stack; other std::exceptions are named after their type with
// what() as the reason; anything else is "UnknownException".
ExceptionRecord makeExceptionRecord(const std::exception_ptr& exception);

// Up to `maxFrames` return addresses of the calling thread, skipping `skip`
// frames above the caller.
std::vector<void*> captureCallStack(int skip = 0, int maxFrames = 128);
// One text per address, as backtrace_symbols forms it.
std::vector<std::string> symbolizeCallStack(const std::vector<void*>& addresses);

}  // namespace platform
