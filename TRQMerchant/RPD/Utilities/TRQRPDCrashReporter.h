// Crash capture over the platform's uncaught-exception hook. While capture
// is on, HandleException is the installed hook: an uncaught exception (a C++
// exception reaching std::terminate, InternalException keeping its name,
// reason, user info and stack) is archived and appended to the standard user
// defaults' "crashReporterExceptions" before anything else happens; then the
// delegate hears of it and the handler installed before the start receives
// the exception; then the process ends as it would have.
//
// Start keeps the installed handler and installs HandleException (nothing
// when it is installed already). Stop puts the kept handler back only while
// HandleException is the installed one: a second stop, a stop without a
// start, or a stop after somebody installed another handler changes nothing.
//
// Thread-safety: every member may be called from any thread; start and stop
// are serialised. HandleException runs on the crashing thread.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TRQMerchant/RPD/Utilities/TRQRPDCrashReporterProtocol.h"
#include "platform/foundation/Guarded.h"
#include "platform/foundation/UncaughtExceptionHandler.h"

// User-info keys of a record: the hook's own frames and the exception's stack.
inline constexpr const char* ExceptionHandlerAddressesKey = "ExceptionHandlerAddressesKey";
inline constexpr const char* ExceptionHandlerCallStackKey = "ExceptionHandlerCallStack";
// The hook's frames kept: from the fifth, at most five.
inline constexpr int ExceptionHandlerSkipAddressCount = 4;
inline constexpr int ExceptionHandlerReportAddressCount = 5;
// The user-defaults entry of the records: an array of archives, oldest first.
inline constexpr const char* kTRQRPDCrashReporterExceptionsKey = "crashReporterExceptions";

// The hook: records `exception` with the shared reporter, tells its
// delegate, then calls the handler that was installed before the start.
void HandleException(const platform::ExceptionRecord& exception);

class TRQRPDCrashReporter : public TRQRPDCrashReporterProtocol {
public:
    static TRQRPDCrashReporter& sharedReporter();

    TRQRPDCrashReporter() = default;
    TRQRPDCrashReporter(const TRQRPDCrashReporter&) = delete;
    TRQRPDCrashReporter& operator=(const TRQRPDCrashReporter&) = delete;

    void startHandlingUncaughtException() override;
    void stopHandlingUncaughtException() override;
    // Removes the entry and synchronizes the store.
    void resetCrashHistory() override;
    std::shared_ptr<TRQRPDCrashReporterDelegate> delegate() const override;
    void setDelegate(const std::shared_ptr<TRQRPDCrashReporterDelegate>& delegate) override;
    // Items that do not unarchive as records are skipped.
    std::optional<CrashHistory> crashHistory() const override;

    // Archives `record`, appends it to the entry and synchronizes the store.
    void addCrashHistoryException(const TRQRPDCrashRecord& record);

    // The caller's stack from its ExceptionHandlerSkipAddressCount-th frame
    // (frame 0 being this function), at most ExceptionHandlerReportAddressCount
    // symbolized frames, fewer when the stack is shorter.
    static std::vector<std::string> backtrace();

    // The record of an uncaught exception: its name and reason, its user info
    // with the hook's frames and its own call stack added.
    static TRQRPDCrashRecord recordForException(const platform::ExceptionRecord& exception,
                                                const std::vector<std::string>& frames);

    // Never read: no signal handler is installed.
    bool isHandlingSignals() const { return isHandlingSignals_.load(); }
    void setIsHandlingSignals(bool value) { isHandlingSignals_.store(value); }
    nlohmann::json handledSignals() const;
    void setHandledSignals(nlohmann::json signals);

    // The handler installed before the start, or nullptr.
    platform::UncaughtExceptionHandler oldHandler() const { return oldHandler_.load(); }
    void setOldHandler(platform::UncaughtExceptionHandler handler) { oldHandler_.store(handler); }

private:
    // Serializes installing and removing the exception hook.
    std::mutex hookMutex_;
    platform::Guarded<std::weak_ptr<TRQRPDCrashReporterDelegate>> delegate_;
    std::atomic<bool> isHandlingSignals_{false};
    platform::Guarded<nlohmann::json> handledSignals_{nlohmann::json::object()};
    std::atomic<platform::UncaughtExceptionHandler> oldHandler_{nullptr};
};
