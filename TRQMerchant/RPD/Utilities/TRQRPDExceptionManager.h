// The face of crash capture for the rest of the SDK: start and stop it,
// ask whether a crash waits to be reported, send the last one to the remote
// log, clear the records. It is the shared reporter's delegate.
//
// The start-up calls syncLastCrashInformation() and then
// startExceptionHandling() when it reports state 1, and
// stopExceptionHandling() when it reports 2 or 3; the entry operations start
// capture when they begin and stop it when control goes back to the host.
//
// Thread-safety: every member may be called from any thread.
#pragma once

#include <memory>

#include <nlohmann/json.hpp>

#include "TRQMerchant/RPD/Utilities/TRQRPDCrashReporterDelegate.h"

class TRQRPDExceptionManager : public TRQRPDCrashReporterDelegate {
public:
    // Made once; its creation makes it the shared reporter's delegate.
    static std::shared_ptr<TRQRPDExceptionManager> sharedManager();

    TRQRPDExceptionManager() = default;
    TRQRPDExceptionManager(const TRQRPDExceptionManager&) = delete;
    TRQRPDExceptionManager& operator=(const TRQRPDExceptionManager&) = delete;

    void startExceptionHandling();
    void stopExceptionHandling();
    // True when at least one record is stored.
    bool hasCrashHistory();
    void resetCrashHistory();
    // Writes the last record as a last-crash event ({"exceptionUserInfo":
    // its user info, "exceptionInfo": its description}, see
    // lastCrashInformation()); nothing when there is none. The records stay until an upload carrying it is delivered.
    void syncLastCrashInformation();

    // The last-crash event's dictionary for `record`, shortened (outermost
    // stack frames first) so that the event fits the remote-log buffer.
    static nlohmann::json lastCrashInformation(const TRQRPDCrashRecord& record);

    // Does nothing.
    void crashReporter(TRQRPDCrashReporterProtocol& reporter, const TRQRPDCrashRecord& exception) override;
};
