// Who hears of each crash the reporter has recorded.
//
// Thread-safety: called on the thread whose exception was not caught, after
// the record is stored, while the process is ending: do nothing that waits
// on other threads.
#pragma once

class TRQRPDCrashReporterProtocol;
class TRQRPDCrashRecord;

class TRQRPDCrashReporterDelegate {
public:
    virtual ~TRQRPDCrashReporterDelegate() = default;

    virtual void crashReporter(TRQRPDCrashReporterProtocol& reporter, const TRQRPDCrashRecord& exception) = 0;
};
