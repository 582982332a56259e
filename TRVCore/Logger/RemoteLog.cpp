/*
 * Gives callers free functions, one per level, that funnel through logAt() into the shared
 * Logger's logText(), where the level filter, masking and queueing happen.
 */
#include "TRVCore/Logger/RemoteLog.h"

#include "TRVCore/Logger/KLGLoggerImpl/Logger.h"

namespace {

// Calls logText() directly, since logForLevel() would discard the file, function and line.
// `function` has to stay valid after the call, as the message is published later on another
// thread; __func__ and __FILE__ have static storage and do.
void logAt(KLGLogLevel level, const std::optional<std::string>& tag, const std::optional<std::string>& context,
           const std::optional<std::string>& message, const char* function, int line) {
    if (!message) {
        return;
    }
    // The shared logger is never destroyed, so it is looked up once.
    static Logger& shared = *Logger::sharedManager();
    // As the format "%@" with the message as its argument: the text as it stands.
    shared.logText(level, context, __FILE__, function, line, tag, std::nullopt, *message);
}

}  // namespace

// __func__ and __LINE__ are written out in each entry point because inside logAt() they would name
// logAt() for every message.
void RemoteVerboseLog(const std::optional<std::string>& tag, const std::optional<std::string>& context,
                      const std::optional<std::string>& message) {
    logAt(KLGLogLevel::verbose, tag, context, message, __func__, __LINE__);
}

void RemoteErrorLog(const std::optional<std::string>& tag, const std::optional<std::string>& context,
                    const std::optional<std::string>& message) {
    logAt(KLGLogLevel::error, tag, context, message, __func__, __LINE__);
}

void RemoteWarnLog(const std::optional<std::string>& tag, const std::optional<std::string>& context,
                   const std::optional<std::string>& message) {
    logAt(KLGLogLevel::warning, tag, context, message, __func__, __LINE__);
}

void RemoteInfoLog(const std::optional<std::string>& tag, const std::optional<std::string>& context,
                   const std::optional<std::string>& message) {
    logAt(KLGLogLevel::info, tag, context, message, __func__, __LINE__);
}

void RemoteDebugLog(const std::optional<std::string>& tag, const std::optional<std::string>& context,
                    const std::optional<std::string>& message) {
    logAt(KLGLogLevel::debug, tag, context, message, __func__, __LINE__);
}

// Returns like the others once the message is queued; it does not wait for publishing.
void RemoteCrashLog(const std::optional<std::string>& tag, const std::optional<std::string>& context,
                    const std::optional<std::string>& message) {
    logAt(KLGLogLevel::crash, tag, context, message, __func__, __LINE__);
}
