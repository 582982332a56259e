/*
 * Turns an exception nobody caught into an ExceptionRecord for the installed handler, and captures
 * and symbolizes call stacks. The first setUncaughtExceptionHandler call puts terminateHook in
 * front of the earlier terminate handler; the hook reads installedHandler, runs it, then passes
 * control on.
 */
#include "platform/foundation/UncaughtExceptionHandler.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <typeinfo>

#include "platform/foundation/InternalException.h"

namespace platform {
namespace {

std::atomic<UncaughtExceptionHandler> installedHandler{nullptr};
std::terminate_handler previousTerminate = nullptr;
// Hooking twice would make set_terminate return terminateHook itself as the previous handler, and
// the hook would then call itself without end.
std::once_flag terminateHookOnce;

std::string demangled(const char* name) {
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free. When it fails, the raw
    // type name is used.
    std::unique_ptr<char, decltype(&std::free)> text(abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    return status == 0 && text ? std::string(text.get()) : std::string(name);
}

[[noreturn]] void terminateHook() {
    // Null when std::terminate was called with no exception in flight; the handler is then
    // skipped.
    if (auto exception = std::current_exception()) {
        // Loaded once into a local, so a concurrent removal cannot make it null between the test
        // and the call.
        if (UncaughtExceptionHandler handler = installedHandler.load()) {
            handler(makeExceptionRecord(exception));
        }
    }
    if (previousTerminate != nullptr) {
        previousTerminate();
    }
    std::abort();
}

}  // namespace

UncaughtExceptionHandler getUncaughtExceptionHandler() { return installedHandler.load(); }

void setUncaughtExceptionHandler(UncaughtExceptionHandler handler) {
    std::call_once(terminateHookOnce, [] { previousTerminate = std::set_terminate(terminateHook); });
    installedHandler.store(handler);
}

ExceptionRecord makeExceptionRecord(const std::exception_ptr& exception) {
    ExceptionRecord record;
    try {
        // Rethrowing is how the type behind the pointer is found; the first matching clause wins,
        // so the more specific types stand first. `exception` must not be null.
        std::rethrow_exception(exception);
    } catch (const InternalException& e) {
        record.name = e.name();
        record.reason = e.reason();
        record.userInfo = e.userInfo();
        record.callStackSymbols = e.callStackSymbols();
    } catch (const std::exception& e) {
        record.name = demangled(typeid(e).name());
        record.reason = e.what();
    } catch (...) {
        record.name = "UnknownException";
    }
    return record;
}

std::vector<void*> captureCallStack(int skip, int maxFrames) {
    std::vector<void*> frames(static_cast<std::size_t>(maxFrames + skip + 1));
    const int count = ::backtrace(frames.data(), static_cast<int>(frames.size()));
    // With skip 0 and maxFrames 128, 129 slots are captured and index 0, this function, is
    // dropped. A stack shorter than skip + 1 gives an empty result.
    const int first = std::min(count, skip + 1);  // drop this function too
    return std::vector<void*>(frames.begin() + first, frames.begin() + std::min(count, first + maxFrames));
}

std::vector<std::string> symbolizeCallStack(const std::vector<void*>& addresses) {
    std::vector<std::string> symbols;
    if (addresses.empty()) {
        return symbols;
    }
    // backtrace_symbols returns one malloc block holding both the pointers and their texts, so a
    // single free releases it and the strings must be copied out first.
    std::unique_ptr<char*, decltype(&std::free)> texts(
        ::backtrace_symbols(addresses.data(), static_cast<int>(addresses.size())), &std::free);
    if (!texts) {
        return symbols;
    }
    symbols.reserve(addresses.size());
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        symbols.emplace_back(texts.get()[i]);
    }
    return symbols;
}

}  // namespace platform
