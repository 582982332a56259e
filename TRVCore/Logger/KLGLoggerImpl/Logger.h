// The process-wide logger: filters messages by level, masks their text with
// the obfuscator when one is set, and hands each one through the serial
// logging queue to the queue of every channel it holds.
//
// At most kLoggingSemaphoreCount messages wait to be handed on: the next
// caller blocks until one has been; nothing is dropped. Channels see
// messages in the order callers passed the semaphore.
//
// Messages travel in batches (KLGLogBatch). Callers add their texts to the
// batch being filled. One work item on the logging queue lets a burst
// gather (up to a quarter of the semaphore's count, or until callers pause
// for a moment), hands the batch to every channel at once and waits a few
// microseconds for the next before it ends; one operation on a channel's
// queue publishes every batch waiting for that channel, in order
// (KLGLogChannel::publishBatch()). So a burst costs a few queue hops and
// the callers a few wake-ups, not a few per message; a channel may write a
// batch's texts without making a message object for each; and the batches
// go back to the logger to be filled again, so their storage is neither
// allocated on one thread and freed on another nor allocated again for
// every burst.
//
// Thread-safety: every member may be called from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "TRVCore/Logger/KLGLogger/KLGLogBatch.h"
#include "TRVCore/Logger/KLGLogger/KLGLogChannel.h"
#include "TRVCore/Logger/KLGLogger/KLGLogMessage.h"
#include "TRVCore/Logger/KLGLogger/LogObfuscator.h"
#include "TRVCore/Logger/KLGLogger/LoggerProtocol.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Guarded.h"

class Logger : public LoggerProtocol, public std::enable_shared_from_this<Logger> {
public:
    static constexpr std::ptrdiff_t kLoggingSemaphoreCount = 1000;
    // Emptied batches kept for reuse, and the most a kept one may hold on to.
    static constexpr std::size_t kSpareBatches = 8;
    static constexpr std::size_t kSpareBatchBytes = 512 * 1024;

    // The one logger of the process, made on first call. Level 0 until set,
    // so nothing passes.
    static std::shared_ptr<Logger> sharedManager();

    // A logger of its own (tests); enabled, level 0, no channels. It shares
    // the process's logging queue and semaphore.
    Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // The serial queue and the semaphore every logger hands messages through.
    static const std::shared_ptr<platform::DispatchQueue>& loggingQueue();
    static std::counting_semaphore<>& loggingSemaphore();

    void verboseWithTag(std::optional<std::string> tag, std::optional<std::string> context,
                        std::optional<std::string> message) override;
    void infoWithTag(std::optional<std::string> tag, std::optional<std::string> context,
                     std::optional<std::string> message) override;
    void debugWithTag(std::optional<std::string> tag, std::optional<std::string> context,
                      std::optional<std::string> message) override;
    void errorWithTag(std::optional<std::string> tag, std::optional<std::string> context,
                      std::optional<std::string> message) override;
    void warningWithTag(std::optional<std::string> tag, std::optional<std::string> context,
                        std::optional<std::string> message) override;
    void crashWithTag(std::optional<std::string> tag, std::optional<std::string> context,
                      std::optional<std::string> message) override;

    void logMessage(KLGLogLevel level, std::optional<std::string> context, const char* file, const char* function,
                    std::int32_t line, std::optional<std::string> tag, std::optional<platform::Date> timestamp,
                    std::optional<std::string_view> format, std::vector<std::string> args) override;

    // The main entry for a text that is no format: logs `text` as it stands
    // (as "%@" with `text` as its argument would).
    void logText(KLGLogLevel level, const std::optional<std::string>& context, const char* file, const char* function,
                 std::int32_t line, const std::optional<std::string>& tag, std::optional<platform::Date> timestamp,
                 std::string_view text);

    // Logs `message` as it stands at `level` with no file, function or
    // timestamp and line 0, when enabled and the message is not none.
    void logForLevel(KLGLogLevel level, std::optional<std::string> tag, std::optional<std::string> context,
                     std::optional<std::string> message);

    // True when this logger's level equals `level` or has every bit set.
    // Not a mask test: a logger at info drops error and verbose alike.
    bool isLogEnabledForLevel(KLGLogLevel level) const;

    // The obfuscator's processLogs() of `text` when one is set, else `text`.
    std::string maskMessage(std::string text) const;

    // Waits on the logging semaphore, then queues the hand-over of `message`
    // on the logging queue (by a work item that holds this logger weakly)
    // and returns. No message, nothing to log.
    void queueLogMessage(std::shared_ptr<KLGLogMessage> message);

    // REQUIRES: on the logging queue. Hands the batch to every channel of
    // `logger`, in list order, queueing a publishing operation on the
    // channel's queue unless one is waiting already; then signals the
    // semaphore once per message (also when `logger` is gone or has no
    // channels).
    static void log(const std::shared_ptr<const KLGLogBatch>& batch, const std::shared_ptr<Logger>& logger);

    // Writes the masked text to standard error.
    void checkMaskMessage(const std::string& text) const;

    void saveLogsToFile(const std::string& path) override;
    void setLevel(KLGLogLevel level) override;
    void setLogObfuscator(std::shared_ptr<LogObfuscator> obfuscator) override;
    void setChannels(std::vector<std::shared_ptr<KLGLogChannel>> channels) override;
    std::vector<std::shared_ptr<KLGLogChannel>> channels() const override;
    bool isEnabled() const override;
    void setIsEnabled(bool enabled) override;

    KLGLogLevel logLevel() const;
    void setLogLevel(KLGLogLevel level);
    std::shared_ptr<LogObfuscator> obfuscator() const;
    void setObfuscator(std::shared_ptr<LogObfuscator> obfuscator);

private:
    // The channels, and how often the list was replaced.
    struct ChannelList {
        std::vector<std::shared_ptr<KLGLogChannel>> channels;
        std::uint64_t generation = 0;
    };
    // Batches waiting for one channel, and whether the operation that
    // publishes them is queued.
    struct Mailbox {
        std::mutex mutex;
        std::vector<std::shared_ptr<const KLGLogBatch>> pending;  // guarded by mutex
        bool scheduled = false;                                   // guarded by mutex
        // The publishing operation's own; swapped with `pending`.
        std::vector<std::shared_ptr<const KLGLogBatch>> draining;
    };
    // The hand-over from the logging threads to the logging queue.
    struct HandOver {
        // An emptied batch to fill, or a new one.
        std::unique_ptr<KLGLogBatch> takeSpare();
        // Keeps `batch`, emptied, for reuse unless enough are kept or it
        // holds on to too much.
        void recycle(KLGLogBatch* batch);

        std::mutex mutex;
        std::unique_ptr<KLGLogBatch> filling = std::make_unique<KLGLogBatch>();  // guarded by mutex
        bool scheduled = false;                                                  // guarded by mutex
        std::atomic<std::uint64_t> added{0};                                     // messages added so far
        std::uint64_t handedOn = 0;  // `added` when last taken; set under mutex by the work item
        std::mutex spareMutex;
        std::vector<std::unique_ptr<KLGLogBatch>> spare;  // guarded by spareMutex
    };

    // Waits on the logging semaphore, lets `add` put one message into the
    // batch being filled and queues the work item that hands it on unless
    // one is waiting already.
    template <typename Add>
    void queueEntry(const Add& add);
    // The work item: hands on batches until none is waiting.
    static void handOverBatches(const std::weak_ptr<Logger>& weak, const std::shared_ptr<HandOver>& box);

    // The mailbox of `channel`, dropping those of channels no longer listed
    // after a change of the list. REQUIRES: on the logging queue.
    std::shared_ptr<Mailbox> mailboxFor(const std::shared_ptr<KLGLogChannel>& channel,
                                        const std::vector<std::shared_ptr<KLGLogChannel>>& channels,
                                        std::uint64_t generation);

    std::atomic<bool> isEnabled_{true};
    std::atomic<bool> hasObfuscator_{false};  // whether obfuscator_ is set; read without its lock
    std::atomic<std::uint64_t> logLevel_{0};
    platform::Guarded<ChannelList> channels_;
    platform::Guarded<std::shared_ptr<LogObfuscator>> obfuscator_;
    const std::shared_ptr<HandOver> handOver_ = std::make_shared<HandOver>();

    // Logging queue only.
    std::unordered_map<const KLGLogChannel*, std::shared_ptr<Mailbox>> mailboxes_;
    std::uint64_t mailboxesGeneration_ = 0;
};
