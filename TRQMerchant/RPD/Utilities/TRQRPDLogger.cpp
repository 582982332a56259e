/*
 * Turns reports into JSON events for the remote file channel and serves that channel as its upload
 * delegate. An event passes the filters in logInformation(), becomes text and goes to
 * RemoteInfoLog; later the channel hands the buffered text back to be wrapped in a request body.
 * Building that body notes whether a last-crash event is on board, and the success or failure
 * callback consumes this note. Crash history is thus erased only after the success callback, and
 * until then it keeps asking for an upload.
 */
#include "TRQMerchant/RPD/Utilities/TRQRPDLogger.h"

#include <cmath>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "TRQMerchant/RPD/Utilities/DeviceUtils.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDExceptionManager.h"
#include "TRVCore/EnvironmentConfigurations/TRVEnvironmentConfiguration.h"
#include "TRVCore/Logger/RemoteLog.h"
#include "TRVCore/Logger/TRVLogger.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Guarded.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/Text.h"

namespace {

// A function-local static is built on first use, so callers do not depend on the initialization
// order of globals.
platform::Guarded<TRQRPDLogger::EventObserver>& eventObserver() {
    static platform::Guarded<TRQRPDLogger::EventObserver> observer;
    return observer;
}

std::string valueText(const nlohmann::json& value) {
    if (value.is_string()) {
        return value.get<std::string>();
    }
    return platform::json::dump(value);
}

}  // namespace

// The initializer runs once, and concurrent first callers wait for it, so nobody receives the
// logger before its channel is set up.
std::shared_ptr<TRQRPDLogger> TRQRPDLogger::sharedLogger() {
    // Never destroyed: the log channel may still ask its delegate while the
    // process exits.
    static const auto* shared = new std::shared_ptr<TRQRPDLogger>([] {
        auto logger = std::make_shared<TRQRPDLogger>();
        TRVLogger::sharedLogger().setupFileRemoteChannelWithLogPrefix(kLogPrefix, logger);
        return logger;
    }());
    return *shared;
}

void TRQRPDLogger::configureLogger() { (void)sharedLogger(); }

void TRQRPDLogger::setEventObserverForTesting(EventObserver observer) { eventObserver().set(std::move(observer)); }

void TRQRPDLogger::logInformation(const nlohmann::json& information, TRQRPDLoggerEvent event) {
    if (!information.is_object()) {
        return;
    }
    // Only the variable's presence counts; its value is not looked at.
    if (std::getenv(kLogSyncLogEnvironmentKey) != nullptr) {
        return;
    }
    // The cast turns a negative value into a huge index, so one comparison rejects both ends: 0 to
    // 6 pass, -1 and 7 do not.
    const auto index = static_cast<std::size_t>(event);
    if (index >= TRQRPDLoggerEventValue.size()) {
        return;
    }
    // The local copy keeps the function alive during the call even if another thread replaces the
    // observer meanwhile.
    if (auto observer = eventObserver().get()) {
        observer(event, information);
    }
    // The channel must be in place before the first event is handed on.
    configureLogger();
    RemoteInfoLog(std::nullopt, std::nullopt, eventTextForInformation(information, event));
}

std::string TRQRPDLogger::eventTextForInformation(const nlohmann::json& information, TRQRPDLoggerEvent event) {
    nlohmann::json entry = getBaseLogModel();
    // at() throws std::out_of_range for a value outside the table. logInformation() filters those
    // out first; a direct caller must pass a valid event.
    entry[kLogEvent] = TRQRPDLoggerEventValue.at(static_cast<std::size_t>(event));
    entry[kLogMessage] = formatLogInfo(information);
    // Invalid UTF-8 inside a value must not lose the event: dump() replaces it.
    return platform::json::dump(entry);
}

bool TRQRPDLogger::fitsRemoteLogBuffer(const std::string& eventText) {
    // Room for a longer timestamp between this check and the write.
    constexpr std::size_t kMargin = 16;
    // Sizes are in bytes. With the one-byte prefix and the margin of 16, the text may be at most
    // 17 bytes below the cap.
    const std::size_t cap = static_cast<std::size_t>(kTRVRemoteLogMaxSizeKB) * 1024;
    return eventText.size() + std::string_view(kLogPrefix).size() + kMargin <= cap;
}

std::string TRQRPDLogger::formatLogInfo(const nlohmann::json& information) {
    std::vector<std::string> pairs;
    if (information.is_object()) {
        // The default nlohmann object sorts its keys, so {"b": 1, "a": "x"} gives "a=x,b=1" before
        // the uuid pair, whatever order the caller inserted them in.
        for (const auto& [key, value] : information.items()) {
            pairs.push_back(platform::text::formatPlaceholders("%@=%@", {key, valueText(value)}));
        }
    }
    pairs.push_back(platform::text::formatPlaceholders("%@=%@", {kLogUUID, DeviceUtils::identifierForVendor()}));
    std::string message;
    for (const auto& pair : pairs) {
        // Each pair holds at least "=", so the message is empty only before the first pair and no
        // comma leads it.
        if (!message.empty()) {
            message += ',';
        }
        message += pair;
    }
    return message;
}

nlohmann::json TRQRPDLogger::getBaseLogModel() {
    const double seconds = std::floor(platform::Date::now().timeIntervalSince1970());
    // Going through long long keeps std::to_string from adding decimals: 1700000000.9 becomes
    // "1700000000".
    return {{kLogLevel, kLogLevelInfo}, {kLogTimestamp, std::to_string(static_cast<long long>(seconds))}};
}

nlohmann::json TRQRPDLogger::requestHeaders() { return nullptr; }

std::optional<platform::URL> TRQRPDLogger::requestURL() {
    const auto host = TRVEnvironmentConfiguration::sharedInstance().fendrelHost();
    if (!host) {
        return std::nullopt;
    }
    return platform::URL::fromString(platform::text::formatPlaceholders(kLogRemoteLogPathFormat, {*host}));
}

void TRQRPDLogger::didFinishRemoteLogging() {
    if (isLoggingCrash()) {
        TRQRPDExceptionManager::sharedManager()->resetCrashHistory();
        setIsLoggingCrash(false);
    }
}

void TRQRPDLogger::didReceiveErrorInRemoteLoggig(const platform::Error& error) {
    (void)error;
    // The crash history stays, so shouldSyncLogWithServer() goes on answering true and a later
    // batch can try again.
    setIsLoggingCrash(false);
}

bool TRQRPDLogger::shouldSyncLogWithServer() { return TRQRPDExceptionManager::sharedManager()->hasCrashHistory(); }

nlohmann::json TRQRPDLogger::requestBodyForLog(const std::string& log) {
    // Searching the raw text works because the event name has no character that JSON escapes, so
    // it appears in the buffer exactly as in the table.
    if (log.find(TRQRPDLoggerEventValue[static_cast<std::size_t>(TRQRPDLoggerEvent::lastCrash)]) != std::string::npos) {
        setIsLoggingCrash(true);
    }
    const std::string_view prefix = kLogPrefix;
    std::string_view entries = log;
    // remove_prefix() past the end is undefined, hence the min for an empty log. Each event
    // follows a comma, so ",{..},{..}" loses the first one and the brackets below make it a valid
    // array.
    entries.remove_prefix(std::min(prefix.size(), entries.size()));

    nlohmann::json body = nlohmann::json::object();
    if (const auto version = TRVEnvironmentConfiguration::sharedInstance().checkoutSDKVersion()) {
        body[kLogAppVersion] = *version;
    }
    body[kLogSource] = kLogSourceWallet;
    if (!entries.empty()) {
        auto logs = platform::json::parse("[" + std::string(entries) + "]");
        if (logs && logs->is_array()) {
            body[kLogLogs] = std::move(*logs);
        }
    }
    return body;
}
