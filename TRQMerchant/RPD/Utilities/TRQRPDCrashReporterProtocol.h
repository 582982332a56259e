// What a crash reporter does: capture uncaught exceptions from a start to
// the next stop, keep a record of each, and answer and clear those records.
// The process-wide reporter is TRQRPDCrashReporter::sharedReporter().
//
// Thread-safety: every member may be called from any thread.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "TRQMerchant/RPD/Utilities/TRQRPDCrashRecord.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCrashReporterDelegate.h"

class TRQRPDCrashReporterProtocol {
public:
    using CrashHistory = std::vector<std::shared_ptr<const TRQRPDCrashRecord>>;

    virtual ~TRQRPDCrashReporterProtocol() = default;

    virtual void startHandlingUncaughtException() = 0;
    virtual void stopHandlingUncaughtException() = 0;
    virtual void resetCrashHistory() = 0;
    // Held weakly.
    virtual std::shared_ptr<TRQRPDCrashReporterDelegate> delegate() const = 0;
    virtual void setDelegate(const std::shared_ptr<TRQRPDCrashReporterDelegate>& delegate) = 0;
    // The records, oldest first; nothing when there are none.
    virtual std::optional<CrashHistory> crashHistory() const = 0;
};
