#include "TRQMerchant/RPD/Utilities/TRQRPDExceptionManager.h"

#include "TRQMerchant/RPD/Utilities/TRQRPDCrashRecord.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCrashReporter.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDLogger.h"

namespace {

constexpr const char* kExceptionUserInfoKey = "exceptionUserInfo";
constexpr const char* kExceptionInfoKey = "exceptionInfo";

}  // namespace

std::shared_ptr<TRQRPDExceptionManager> TRQRPDExceptionManager::sharedManager() {
    // Never destroyed, like the reporter: the log channel's delegate reaches
    // it from the logging queue, also while the process exits.
    static const auto* shared = new std::shared_ptr<TRQRPDExceptionManager>([] {
        auto manager = std::make_shared<TRQRPDExceptionManager>();
        TRQRPDCrashReporter::sharedReporter().setDelegate(manager);
        return manager;
    }());
    return *shared;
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
    TRQRPDLogger::logInformation(lastCrashInformation(*last), TRQRPDLoggerEvent::lastCrash);
}

nlohmann::json TRQRPDExceptionManager::lastCrashInformation(const TRQRPDCrashRecord& record) {
    nlohmann::json information = {{kExceptionUserInfoKey, record.userInfo()},
                                  {kExceptionInfoKey, record.description()}};
    const auto fits = [&] {
        return TRQRPDLogger::fitsRemoteLogBuffer(
            TRQRPDLogger::eventTextForInformation(information, TRQRPDLoggerEvent::lastCrash));
    };
    // The channel drops an entry above its cap, and then the crash would
    // never be reported nor its records deleted: shed the outermost frames
    // first, then the rest of the user info, then cut the description.
    auto& userInfo = information[kExceptionUserInfoKey];
    for (const char* key : {ExceptionHandlerCallStackKey, ExceptionHandlerAddressesKey}) {
        auto* frames = userInfo.contains(key) && userInfo[key].is_array() ? &userInfo[key] : nullptr;
        while (frames != nullptr && !frames->empty() && !fits()) {
            frames->erase(frames->size() - 1);
        }
    }
    if (!fits()) {
        userInfo = nlohmann::json::object();
    }
    std::string description = record.description();
    while (!description.empty() && !fits()) {
        std::size_t cut = description.size() > 64 ? description.size() - 64 : 0;
        // Never in the middle of a UTF-8 sequence.
        while (cut > 0 && (static_cast<unsigned char>(description[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        description.resize(cut);
        information[kExceptionInfoKey] = description;
    }
    return information;
}

void TRQRPDExceptionManager::crashReporter(TRQRPDCrashReporterProtocol& reporter, const TRQRPDCrashRecord& exception) {
    (void)reporter;
    (void)exception;
}
