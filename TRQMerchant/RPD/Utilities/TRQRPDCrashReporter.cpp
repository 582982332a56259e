/*
 * Records uncaught exceptions in user defaults and chains to whichever handler was installed
 * before. On a crash, HandleException collects frames, builds a record, appends it to the stored
 * history, tells the delegate and then calls the previous handler. Start and stop swap the hook
 * under one mutex, while oldHandler_ is atomic because the crashing thread reads it without that
 * mutex. The history lives only in user defaults, so a later run can read it with crashHistory().
 */
#include "TRQMerchant/RPD/Utilities/TRQRPDCrashReporter.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <utility>

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/UserDefaults.h"

void HandleException(const platform::ExceptionRecord& exception) {
    auto& reporter = TRQRPDCrashReporter::sharedReporter();
    // The process is ending inside std::terminate: nothing may escape from
    // here, and the previous handler runs whatever happened to the record.
    try {
        const auto record = TRQRPDCrashReporter::recordForException(exception, TRQRPDCrashReporter::backtrace());
        // Stored before the delegate is called, so an exception thrown by the delegate cannot cost
        // the record.
        reporter.addCrashHistoryException(record);
        // The strong pointer keeps the delegate alive for the length of the call, since the
        // reporter itself holds it only weakly.
        if (const auto delegate = reporter.delegate()) {
            delegate->crashReporter(reporter, record);
        }
    } catch (...) {
        std::fputs("TRQRPDCrashReporter: the crash could not be recorded\n", stderr);
    }
    if (const auto previous = reporter.oldHandler()) {
        previous(exception);
    }
}

TRQRPDCrashReporter& TRQRPDCrashReporter::sharedReporter() {
    // Never destroyed: the remote-log channel asks for the records from its
    // own queue, which may still run while the process exits.
    static auto* shared = new TRQRPDCrashReporter();
    return *shared;
}

void TRQRPDCrashReporter::startHandlingUncaughtException() {
    std::lock_guard lock(hookMutex_);
    const auto installed = platform::getUncaughtExceptionHandler();
    // A second start must not save HandleException as its own predecessor, or a crash would make
    // it call itself without end.
    if (installed == &HandleException) {
        return;
    }
    // Saved before the hook goes in: a crash on another thread right after the installation
    // already finds the handler to pass the exception on to.
    oldHandler_.store(installed);
    platform::setUncaughtExceptionHandler(&HandleException);
}

void TRQRPDCrashReporter::stopHandlingUncaughtException() {
    std::lock_guard lock(hookMutex_);
    // Only our own hook is taken away: a repeated stop, or one without a
    // start, must not remove a handler the host app installed.
    if (platform::getUncaughtExceptionHandler() != &HandleException) {
        return;
    }
    platform::setUncaughtExceptionHandler(oldHandler_.exchange(nullptr));
}

void TRQRPDCrashReporter::resetCrashHistory() {
    auto& defaults = platform::UserDefaults::standard();
    defaults.removeObject(kTRQRPDCrashReporterExceptionsKey);
    defaults.synchronize();
}

std::shared_ptr<TRQRPDCrashReporterDelegate> TRQRPDCrashReporter::delegate() const { return delegate_.get().lock(); }

void TRQRPDCrashReporter::setDelegate(const std::shared_ptr<TRQRPDCrashReporterDelegate>& delegate) {
    delegate_.set(delegate);
}

std::optional<TRQRPDCrashReporter::CrashHistory> TRQRPDCrashReporter::crashHistory() const {
    const auto items = platform::UserDefaults::standard().dataArray(kTRQRPDCrashReporterExceptionsKey);
    if (!items) {
        return std::nullopt;
    }
    CrashHistory history;
    for (const auto& item : *items) {
        if (auto record = platform::KeyedUnarchiver::unarchivedObject<TRQRPDCrashRecord>(item)) {
            history.push_back(std::move(record));
        }
    }
    // An entry whose items all fail to unarchive gives the same answer as no entry.
    if (history.empty()) {
        return std::nullopt;
    }
    return history;
}

void TRQRPDCrashReporter::addCrashHistoryException(const TRQRPDCrashRecord& record) {
    auto& defaults = platform::UserDefaults::standard();
    auto items = defaults.dataArray(kTRQRPDCrashReporterExceptionsKey).value_or(std::vector<platform::Bytes>{});
    items.push_back(platform::KeyedArchiver::archivedData(record));
    defaults.setDataArray(kTRQRPDCrashReporterExceptionsKey, items);
    // The process may end soon after this call, so the store is synchronized at once.
    defaults.synchronize();
}

// Inlining would remove this function's own frame and shift the count, so the fixed skip would
// drop a different set of callers.
__attribute__((noinline)) std::vector<std::string> TRQRPDCrashReporter::backtrace() {
    const auto addresses = platform::captureCallStack(0, 128);
    std::vector<void*> kept;
    // Keeps indexes 4 to 8. With 6 captured addresses only 4 and 5 are kept, and with 4 or fewer
    // the result is empty.
    for (std::size_t index = ExceptionHandlerSkipAddressCount;
         index < addresses.size() &&
         index < static_cast<std::size_t>(ExceptionHandlerSkipAddressCount + ExceptionHandlerReportAddressCount);
         ++index) {
        kept.push_back(addresses[index]);
    }
    return platform::symbolizeCallStack(kept);
}

TRQRPDCrashRecord TRQRPDCrashReporter::recordForException(const platform::ExceptionRecord& exception,
                                                          const std::vector<std::string>& frames) {
    // Assigning by string key throws on a JSON array or string, so user info that is not an object
    // is replaced by {} first.
    nlohmann::json userInfo = exception.userInfo.is_object() ? exception.userInfo : nlohmann::json::object();
    // These two assignments overwrite entries of the same name in the exception's own user info.
    userInfo[ExceptionHandlerAddressesKey] = frames;
    userInfo[ExceptionHandlerCallStackKey] = exception.callStackSymbols;
    return TRQRPDCrashRecord(exception.name, exception.reason, std::move(userInfo));
}

nlohmann::json TRQRPDCrashReporter::handledSignals() const { return handledSignals_.get(); }

void TRQRPDCrashReporter::setHandledSignals(nlohmann::json signals) { handledSignals_.set(std::move(signals)); }
