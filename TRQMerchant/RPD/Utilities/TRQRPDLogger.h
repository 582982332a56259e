// The SDK's remote-log events and the upload delegate of the remote file
// channel. Each report (a wallet request, reply or failure, the start-up's
// outcome, the device, the last crash) becomes one compact JSON event
// {"level": "INFO", "timestamp": "<whole seconds since 1970>", "event":
// <name of its kind>, "message": "key=value,...,uuid=<vendor id>"} written
// through RemoteInfoLog into Library/Logs/RemoteLogs.log behind ",".
//
// As the channel's delegate it names the upload address (the content host's
// "/logging/remotelog"), builds the body {"appVersion", "source": "WALLET",
// "logs": [events in buffer order]}, asks for an upload at once while crash
// records wait, and deletes those records only after a delivered upload (a
// 2xx reply) whose batch held the last-crash event.
//
// No event is written while the environment has a variable "SyncLog".
//
// Thread-safety: every member may be called from any thread. The channel
// calls the delegate operations on the threads its interface names.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "TRVCore/Logger/KLGLogger/KLGRemoteChannelDelegate.h"

enum class TRQRPDLoggerEvent : int {
    serviceResponse = 0,
    serviceRequest = 1,
    serviceFailure = 2,
    sdkInitialization = 3,
    lastCrash = 4,
    internationalization = 5,
    deviceInfo = 6,
};

// The event names, indexed by TRQRPDLoggerEvent.
inline constexpr std::array<const char*, 7> TRQRPDLoggerEventValue = {
    "deviceCall.ios.serviceResponse",   "deviceCall.ios.serviceRequest", "deviceCall.ios.serviceFailure",
    "deviceCall.ios.sdkInitialization", "deviceCall.ios.lastCrash",      "deviceCall.ios.internationalization",
    "deviceCall.ios.deviceInfo",
};

// Members of one event and of its message.
inline constexpr const char* kLogLevel = "level";
inline constexpr const char* kLogTimestamp = "timestamp";
inline constexpr const char* kLogEvent = "event";
inline constexpr const char* kLogMessage = "message";
inline constexpr const char* kLogUUID = "uuid";
inline constexpr const char* kLogLevelInfo = "INFO";
// The channel's prefix before every buffered event.
inline constexpr const char* kLogPrefix = ",";
// The environment variable that turns remote events off.
inline constexpr const char* kLogSyncLogEnvironmentKey = "SyncLog";
// Members of the upload body.
inline constexpr const char* kLogAppVersion = "appVersion";
inline constexpr const char* kLogSource = "source";
inline constexpr const char* kLogSourceWallet = "WALLET";
inline constexpr const char* kLogLogs = "logs";
// The upload address on the content host.
inline constexpr const char* kLogRemoteLogPathFormat = "%@/logging/remotelog";

class TRQRPDLogger : public KLGRemoteChannelDelegate {
public:
    // The process-wide logger. Its first call makes it and installs the
    // remote file channel (prefix ",", this logger as delegate) on
    // TRVLogger::sharedLogger(); later calls change nothing.
    static std::shared_ptr<TRQRPDLogger> sharedLogger();
    // sharedLogger(), answer dropped: the start-up calls it first thing.
    static void configureLogger();

    // Writes one event of `event` whose message is made from `information`
    // (a JSON object). Null (or anything but an object) writes nothing, and
    // so does a "SyncLog" variable in the environment. Nothing is reported.
    static void logInformation(const nlohmann::json& information, TRQRPDLoggerEvent event);

    // Test seam: `observer` (nothing: none) receives every event that
    // logInformation() writes, synchronously on the logging thread before
    // the event is handed to the channel, so a test can see it in order
    // with other work on that thread.
    using EventObserver = std::function<void(TRQRPDLoggerEvent event, const nlohmann::json& information)>;
    static void setEventObserverForTesting(EventObserver observer);
    // The JSON text of the event logInformation() would write now.
    static std::string eventTextForInformation(const nlohmann::json& information, TRQRPDLoggerEvent event);
    // Whether an event of that text fits the channel's cap once prefixed
    // (the channel drops longer ones without a trace).
    static bool fitsRemoteLogBuffer(const std::string& eventText);

    // "key=value" for each member of `information` in its order, then
    // "uuid=<vendor id>", joined by ",". Strings stand as they are; other
    // values are written as compact JSON.
    static std::string formatLogInfo(const nlohmann::json& information);
    // {"level": "INFO", "timestamp": now as whole seconds since 1970, a string}.
    static nlohmann::json getBaseLogModel();

    TRQRPDLogger() = default;
    TRQRPDLogger(const TRQRPDLogger&) = delete;
    TRQRPDLogger& operator=(const TRQRPDLogger&) = delete;

    // KLGRemoteChannelDelegate
    // Null: the SDK adds no header fields.
    nlohmann::json requestHeaders() override;
    // The content host's "/logging/remotelog"; nothing while no host is set.
    std::optional<platform::URL> requestURL() override;
    // Deletes the crash records when the delivered batch held the last
    // crash, then clears isLoggingCrash().
    void didFinishRemoteLogging() override;
    // Keeps the crash records; clears isLoggingCrash().
    void didReceiveErrorInRemoteLoggig(const platform::Error& error) override;
    // True exactly while crash records wait to be reported.
    bool shouldSyncLogWithServer() override;
    // The upload body of the buffered text; sets isLoggingCrash() when the
    // text holds a last-crash event. "logs" is left out when the entries do
    // not parse as JSON.
    nlohmann::json requestBodyForLog(const std::string& log) override;

    // The batch being uploaded holds a last-crash event.
    bool isLoggingCrash() const { return isLoggingCrash_.load(); }
    void setIsLoggingCrash(bool value) { isLoggingCrash_.store(value); }

private:
    std::atomic<bool> isLoggingCrash_{false};
};
