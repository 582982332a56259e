#include "TRQMerchant/RPD/Utilities/TRQRPDExceptionManager.h"

#include "TRQMerchant/RPD/Utilities/TRQRPDCrashReporter.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDLogger.h"

namespace {

constexpr const char* kExceptionUserInfoKey = "exceptionUserInfo";
constexpr const char* kExceptionInfoKey = "exceptionInfo";

}  // namespace

std::shared_ptr<TRQRPDExceptionManager> TRQRPDExceptionManager::sharedManager() {
    static const std::shared_ptr<TRQRPDExceptionManager> shared = [] {
        auto manager = std::make_shared<TRQRPDExceptionManager>();
        TRQRPDCrashReporter::sharedReporter().setDelegate(manager);
        return manager;
    }();
    return shared;
}

void TRQRPDExceptionManager::startExceptionHandling() {
    TRQRPDCrashReporter::sharedReporter().startHandlingUncaughtException();
}

void TRQRPDExceptionManager::stopExceptionHandling() {
    TRQRPDCrashReporter::sharedReporter().stopHandlingUncaughtException();
}

bool TRQRPDExceptionManager::hasCrashHistory() {
    const auto history = TRQRPDCrashReporter::sharedReporter().crashHistory();
    return history && !history->empty();
}

void TRQRPDExceptionManager::resetCrashHistory() { TRQRPDCrashReporter::sharedReporter().resetCrashHistory(); }

void TRQRPDExceptionManager::syncLastCrashInformation() {
    const auto history = TRQRPDCrashReporter::sharedReporter().crashHistory();
    if (!history || history->empty()) {
        return;
    }
    const auto& last = history->back();
    TRQRPDLogger::logInformation({{kExceptionUserInfoKey, last->userInfo()}, {kExceptionInfoKey, last->description()}},
                                 TRQRPDLoggerEvent::lastCrash);
}

void TRQRPDExceptionManager::crashReporter(TRQRPDCrashReporterProtocol& reporter, const TRQRPDCrashRecord& exception) {
    (void)reporter;
    (void)exception;
}
