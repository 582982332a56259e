#include "TRVCore/Logger/KLGLoggerImpl/Logger.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/foundation/Text.h"

// The shared logger, its queue and its semaphore are never destroyed: work
// still running on the logging and channel queues while the process exits
// reaches them.
std::shared_ptr<Logger> Logger::sharedManager() {
    static const auto* shared = new std::shared_ptr<Logger>(std::make_shared<Logger>());
    return *shared;
}

Logger::Logger() = default;

const std::shared_ptr<platform::DispatchQueue>& Logger::loggingQueue() {
    static const auto* queue =
        new std::shared_ptr<platform::DispatchQueue>(platform::DispatchQueue::serial("com.fendrel.trvcore.logging"));
    return *queue;
}

std::counting_semaphore<>& Logger::loggingSemaphore() {
    static auto* semaphore = new std::counting_semaphore<>(kLoggingSemaphoreCount);
    return *semaphore;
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
    logText(level, std::move(context), nullptr, nullptr, 0, std::move(tag), std::nullopt, std::move(*message));
}

void Logger::logMessage(KLGLogLevel level, std::optional<std::string> context, const char* file,
                        const char* function, std::int32_t line, std::optional<std::string> tag,
                        std::optional<platform::Date> timestamp, std::optional<std::string_view> format,
                        std::vector<std::string> args) {
    if (!isLogEnabledForLevel(level) || !format) {
        return;
    }
    // "%@" with one argument, the form every entry point uses, is the argument itself.
    std::string text = *format == "%@" && args.size() == 1 ? std::move(args.front())
                                                          : platform::text::formatPlaceholders(*format, args);
    logText(level, std::move(context), file, function, line, std::move(tag), timestamp, std::move(text));
}

void Logger::logText(KLGLogLevel level, std::optional<std::string> context, const char* file, const char* function,
                     std::int32_t line, std::optional<std::string> tag, std::optional<platform::Date> timestamp,
                     std::string text) {
    if (!isLogEnabledForLevel(level)) {
        return;
    }
    Entry entry;
    entry.level = level;
    entry.file = file;
    entry.function = function;
    entry.line = line;
    entry.timestamp = timestamp.value_or(platform::Date::now());
    queueEntry(entry, maskMessage(std::move(text)), context, tag, nullptr);
}

bool Logger::isLogEnabledForLevel(KLGLogLevel level) const {
    const auto current = logLevel_.load();
    return current == static_cast<std::uint64_t>(level) || current == static_cast<std::uint64_t>(KLGLogLevel::all);
}

std::string Logger::maskMessage(std::string text) const {
    if (const auto mask = obfuscator()) {
        return mask->processLogs(text);
    }
    return text;
}

void Logger::queueLogMessage(std::shared_ptr<KLGLogMessage> message) {
    if (message) {
        queueEntry(Entry{}, {}, std::nullopt, std::nullopt, std::move(message));
    }
}

namespace {

template <typename Span>
Span append(std::string& bytes, std::string_view text, bool present = true) {
    Span span;
    span.offset = bytes.size();
    span.length = text.size();
    span.present = present;
    bytes.append(text);
    return span;
}

template <typename Span>
std::optional<std::string> textOf(const std::string& bytes, const Span& span) {
    if (!span.present) {
        return std::nullopt;
    }
    return bytes.substr(span.offset, span.length);
}

}  // namespace

void Logger::queueEntry(Entry entry, std::string_view text, const std::optional<std::string>& context,
                        const std::optional<std::string>& tag, std::shared_ptr<KLGLogMessage> message) {
    loggingSemaphore().acquire();
    {
        std::lock_guard lock(handOver_->mutex);
        auto& pending = handOver_->pending;
        if (message) {
            entry.ready = static_cast<std::int64_t>(pending.ready.size());
            pending.ready.push_back(std::move(message));
        } else {
            entry.text = append<Span>(pending.bytes, text);
            entry.context = append<Span>(pending.bytes, context.value_or(""), context.has_value());
            entry.tag = append<Span>(pending.bytes, tag.value_or(""), tag.has_value());
        }
        pending.entries.push_back(entry);
        if (handOver_->scheduled) {
            return;
        }
        handOver_->scheduled = true;
    }
    loggingQueue()->async([weak = weak_from_this(), box = handOver_] {
        // The drained buffers go back empty with their capacity, so neither
        // side allocates for them once they are large enough.
        auto& taken = box->draining;
        std::vector<std::shared_ptr<KLGLogMessage>> batch;
        for (;;) {
            {
                std::lock_guard lock(box->mutex);
                if (box->pending.entries.empty()) {
                    box->scheduled = false;
                    return;
                }
                std::swap(taken, box->pending);
            }
            batch.clear();
            batch.reserve(taken.entries.size());
            for (const auto& item : taken.entries) {
                if (item.ready >= 0) {
                    batch.push_back(std::move(taken.ready[static_cast<std::size_t>(item.ready)]));
                    continue;
                }
                batch.push_back(std::make_shared<KLGLogMessage>(
                    taken.bytes.substr(item.text.offset, item.text.length), item.level, textOf(taken.bytes, item.context),
                    item.file, item.function, item.line, textOf(taken.bytes, item.tag), item.timestamp));
            }
            taken.bytes.clear();
            taken.entries.clear();
            taken.ready.clear();
            log(batch, weak.lock());
        }
    });
}

std::shared_ptr<Logger::Mailbox> Logger::mailboxFor(const std::shared_ptr<KLGLogChannel>& channel,
                                                    const std::vector<std::shared_ptr<KLGLogChannel>>& channels,
                                                    std::uint64_t generation) {
    if (generation != mailboxesGeneration_) {
        // Operations already queued keep their mailboxes until they have
        // published what they hold.
        std::erase_if(mailboxes_, [&](const auto& entry) {
            return std::none_of(channels.begin(), channels.end(),
                                [&](const auto& listed) { return listed.get() == entry.first; });
        });
        mailboxesGeneration_ = generation;
    }
    auto& box = mailboxes_[channel.get()];
    if (!box) {
        box = std::make_shared<Mailbox>();
    }
    return box;
}

void Logger::log(const std::vector<std::shared_ptr<KLGLogMessage>>& messages, const std::shared_ptr<Logger>& logger) {
    if (logger) {
        std::vector<std::shared_ptr<KLGLogChannel>> channels;
        std::uint64_t generation = 0;
        {
            std::lock_guard lock(logger->mutex_);
            channels = logger->channels_;
            generation = logger->channelsGeneration_;
        }
        for (const auto& channel : channels) {
            const auto queue = channel ? channel->channelQueue() : nullptr;
            if (!queue) {
                continue;
            }
            const auto box = logger->mailboxFor(channel, channels, generation);
            {
                std::lock_guard lock(box->mutex);
                box->pending.insert(box->pending.end(), messages.begin(), messages.end());
                if (box->scheduled) {
                    continue;
                }
                box->scheduled = true;
            }
            queue->addOperation([channel, box] {
                for (;;) {
                    std::vector<std::shared_ptr<KLGLogMessage>> batch;
                    {
                        std::lock_guard lock(box->mutex);
                        if (box->pending.empty()) {
                            box->scheduled = false;
                            return;
                        }
                        batch.swap(box->pending);
                    }
                    for (const auto& message : batch) {
                        channel->publish(message);
                    }
                    channel->flushLogRecords();
                }
            });
        }
    }
    loggingSemaphore().release(static_cast<std::ptrdiff_t>(messages.size()));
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
    ++channelsGeneration_;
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
