#include "TRVCore/Logger/KLGLoggerImpl/Logger.h"

#include <cstdio>
#include <utility>

#include "platform/foundation/Text.h"

std::shared_ptr<Logger> Logger::sharedManager() {
    static const auto shared = std::make_shared<Logger>();
    return shared;
}

Logger::Logger() = default;

const std::shared_ptr<platform::DispatchQueue>& Logger::loggingQueue() {
    static const auto queue = platform::DispatchQueue::serial("com.fendrel.trvcore.logging");
    return queue;
}

std::counting_semaphore<>& Logger::loggingSemaphore() {
    static std::counting_semaphore<> semaphore(kLoggingSemaphoreCount);
    return semaphore;
}

void Logger::verboseWithTag(std::optional<std::string> tag, std::optional<std::string> context,
                            std::optional<std::string> message) {
    logForLevel(KLGLogLevel::verbose, std::move(tag), std::move(context), std::move(message));
}

void Logger::infoWithTag(std::optional<std::string> tag, std::optional<std::string> context,
                         std::optional<std::string> message) {
    logForLevel(KLGLogLevel::info, std::move(tag), std::move(context), std::move(message));
}

void Logger::debugWithTag(std::optional<std::string> tag, std::optional<std::string> context,
                          std::optional<std::string> message) {
    logForLevel(KLGLogLevel::debug, std::move(tag), std::move(context), std::move(message));
}

void Logger::errorWithTag(std::optional<std::string> tag, std::optional<std::string> context,
                          std::optional<std::string> message) {
    logForLevel(KLGLogLevel::error, std::move(tag), std::move(context), std::move(message));
}

void Logger::warningWithTag(std::optional<std::string> tag, std::optional<std::string> context,
                            std::optional<std::string> message) {
    logForLevel(KLGLogLevel::warning, std::move(tag), std::move(context), std::move(message));
}

void Logger::crashWithTag(std::optional<std::string> tag, std::optional<std::string> context,
                          std::optional<std::string> message) {
    logForLevel(KLGLogLevel::crash, std::move(tag), std::move(context), std::move(message));
}

void Logger::logForLevel(KLGLogLevel level, std::optional<std::string> tag, std::optional<std::string> context,
                         std::optional<std::string> message) {
    if (!isEnabled() || !message) {
        return;
    }
    // The text is the one argument of "%@", so its own "%" signs stay.
    logMessage(level, std::move(context), nullptr, nullptr, 0, std::move(tag), std::nullopt, "%@", {*message});
}

void Logger::logMessage(KLGLogLevel level, std::optional<std::string> context, const char* file,
                        const char* function, std::int32_t line, std::optional<std::string> tag,
                        std::optional<platform::Date> timestamp, std::optional<std::string_view> format,
                        const std::vector<std::string>& args) {
    if (!isLogEnabledForLevel(level) || !format) {
        return;
    }
    std::string text = maskMessage(platform::text::formatPlaceholders(*format, args));
    queueLogMessage(std::make_shared<KLGLogMessage>(std::move(text), level, std::move(context), file, function,
                                                    line, std::move(tag), timestamp));
}

bool Logger::isLogEnabledForLevel(KLGLogLevel level) const {
    const auto current = logLevel_.load();
    return current == static_cast<std::uint64_t>(level) || current == static_cast<std::uint64_t>(KLGLogLevel::all);
}

std::string Logger::maskMessage(std::string text) const {
    const auto mask = obfuscator();
    return mask ? mask->processLogs(text) : text;
}

void Logger::queueLogMessage(std::shared_ptr<KLGLogMessage> message) {
    loggingSemaphore().acquire();
    loggingQueue()->async([weak = weak_from_this(), message = std::move(message)] {
        log(message, weak.lock());
    });
}

void Logger::log(const std::shared_ptr<KLGLogMessage>& message, const std::shared_ptr<Logger>& logger) {
    if (logger) {
        for (const auto& channel : logger->channels()) {
            if (const auto queue = channel ? channel->channelQueue() : nullptr) {
                queue->addOperation([channel, message] { channel->publish(message); });
            }
        }
    }
    loggingSemaphore().release();
}

void Logger::checkMaskMessage(const std::string& text) const {
    std::fprintf(stderr, "%s\n", maskMessage(text).c_str());
}

void Logger::saveLogsToFile(const std::string& path) {
    if (std::freopen(path.c_str(), "a", stderr) != nullptr) {
        std::fprintf(stderr, "log path file: %s\n", path.c_str());
    }
}

void Logger::setLevel(KLGLogLevel level) { setLogLevel(level); }

void Logger::setLogObfuscator(std::shared_ptr<LogObfuscator> obfuscator) { setObfuscator(std::move(obfuscator)); }

void Logger::setChannels(std::vector<std::shared_ptr<KLGLogChannel>> channels) {
    std::lock_guard lock(mutex_);
    channels_ = std::move(channels);
}

std::vector<std::shared_ptr<KLGLogChannel>> Logger::channels() const {
    std::lock_guard lock(mutex_);
    return channels_;
}

bool Logger::isEnabled() const { return isEnabled_.load(); }

void Logger::setIsEnabled(bool enabled) { isEnabled_.store(enabled); }

KLGLogLevel Logger::logLevel() const { return static_cast<KLGLogLevel>(logLevel_.load()); }

void Logger::setLogLevel(KLGLogLevel level) { logLevel_.store(static_cast<std::uint64_t>(level)); }

std::shared_ptr<LogObfuscator> Logger::obfuscator() const {
    std::lock_guard lock(mutex_);
    return obfuscator_;
}

void Logger::setObfuscator(std::shared_ptr<LogObfuscator> obfuscator) {
    std::lock_guard lock(mutex_);
    obfuscator_ = std::move(obfuscator);
}
