/*
 * Takes log texts on the callers' threads and passes them in batches to the channels' own queues.
 * Text entries end in logText(), which filters by level, masks and calls queueEntry(); that takes
 * a semaphore place, adds to the shared batch under a mutex and queues handOverBatches() unless it
 * is already scheduled. On the serial logging queue, that work item swaps the batch for an empty
 * one, and log() puts it into the channels' mailboxes, from which one operation per channel
 * publishes it. The semaphore places come back at that hand-over, the batch itself through
 * recycle() when its last user drops it.
 */
#include "TRVCore/Logger/KLGLoggerImpl/Logger.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

#include "platform/foundation/Text.h"

namespace {

// How long the logging queue's work item, having handed everything on,
// waits for more before it ends. A caller that logs meanwhile finds it still
// running and needs not wake another thread to take its message on: during
// a burst the callers pay a few wake-ups, not one per batch.
constexpr auto kLingering = std::chrono::microseconds(20);
// While messages keep coming closer than this, the logging queue lets the
// batch grow up to kBatchTarget messages before it hands it on.
constexpr auto kQuiet = std::chrono::microseconds(2);
constexpr std::uint64_t kBatchTarget = 256;

// A hint to the processor that this is a spin loop. On other architectures the body is empty and
// the loop works without it.
void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Waits until the messages counted by `counter` since `taken` are worth
// handing on: kBatchTarget of them, or some and then none for kQuiet.
// False when none came within kLingering.
bool gathered(const std::atomic<std::uint64_t>& counter, std::uint64_t taken) {
    const auto start = std::chrono::steady_clock::now();
    auto lastChange = start;
    auto seen = counter.load(std::memory_order_acquire);
    for (;;) {
        // Unsigned subtraction stays right even if the counter wraps. With `taken` at 100, a count
        // of 356 ends the wait at once.
        if (seen - taken >= kBatchTarget) {
            return true;
        }
        for (int spin = 0; spin < 16; ++spin) {
            pause();
        }
        const auto current = counter.load(std::memory_order_acquire);
        const auto now = std::chrono::steady_clock::now();
        // Each arrival restarts the quiet period: with `taken` at 100, a count that reaches 103
        // after 5 microseconds and then stands still gives true at about 7. kLingering is tested
        // only while nothing has come, so it cannot cut a growing batch short.
        if (current != seen) {
            seen = current;
            lastChange = now;
        } else if (current != taken) {
            if (now - lastChange >= kQuiet) {
                return true;
            }
        } else if (now - start >= kLingering) {
            return false;
        }
    }
}

}  // namespace

// The shared logger, its queue and its semaphore are never destroyed: work
// still running on the logging and channel queues while the process exits
// reaches them.
std::shared_ptr<Logger> Logger::sharedManager() {
    // Ownership by a shared_ptr matters: without it weak_from_this() in queueEntry() is empty and
    // messages reach no channel.
    static const auto* shared = new std::shared_ptr<Logger>(std::make_shared<Logger>());
    return *shared;
}

Logger::Logger() = default;

// Serial and shared, it runs the work items of all loggers one at a time, which is why mailboxes_
// needs no lock.
const std::shared_ptr<platform::DispatchQueue>& Logger::loggingQueue() {
    static const auto* queue =
        new std::shared_ptr<platform::DispatchQueue>(platform::DispatchQueue::serial("com.fendrel.trvcore.logging"));
    return *queue;
}

// One count serves all loggers, so a burst in one can block callers of another.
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

// Crash is just another level here: the call neither ends the process nor waits until the text is
// published.
void Logger::crashWithTag(std::optional<std::string> tag, std::optional<std::string> context,
                          std::optional<std::string> message) {
    logForLevel(KLGLogLevel::crash, std::move(tag), std::move(context), std::move(message));
}

void Logger::logForLevel(KLGLogLevel level, std::optional<std::string> tag, std::optional<std::string> context,
                         std::optional<std::string> message) {
    if (!isEnabled() || !message) {
        return;
    }
    logText(level, context, nullptr, nullptr, 0, tag, std::nullopt, *message);
}

void Logger::logMessage(KLGLogLevel level, std::optional<std::string> context, const char* file, const char* function,
                        std::int32_t line, std::optional<std::string> tag, std::optional<platform::Date> timestamp,
                        std::optional<std::string_view> format, std::vector<std::string> args) {
    // Tested before formatting, so a dropped message costs none; logText() tests again because it
    // is also called directly.
    if (!isLogEnabledForLevel(level) || !format) {
        return;
    }
    // "%@" with one argument, the form every entry point uses, is the argument itself.
    if (*format == "%@" && args.size() == 1) {
        logText(level, context, file, function, line, tag, timestamp, args.front());
        return;
    }
    logText(level, context, file, function, line, tag, timestamp, platform::text::formatPlaceholders(*format, args));
}

void Logger::logText(KLGLogLevel level, const std::optional<std::string>& context, const char* file,
                     const char* function, std::int32_t line, const std::optional<std::string>& tag,
                     std::optional<platform::Date> timestamp, std::string_view text) {
    if (!isLogEnabledForLevel(level)) {
        return;
    }
    const platform::Date stamp = timestamp.value_or(platform::Date::now());
    std::optional<std::string> masked;
    if (hasObfuscator_.load(std::memory_order_acquire)) {
        masked = maskMessage(std::string(text));
        // `text` now views `masked`, which has to outlive the lambda below; queueEntry() runs that
        // lambda before it returns.
        text = *masked;
    }
    queueEntry([&](KLGLogBatch& batch) { batch.add(text, level, context, file, function, line, tag, stamp); });
}

bool Logger::isLogEnabledForLevel(KLGLogLevel level) const {
    // Loaded once, so both comparisons judge the same value while a setter runs.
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
        queueEntry([&](KLGLogBatch& batch) { batch.add(std::move(message)); });
    }
}

template <typename Add>
void Logger::queueEntry(const Add& add) {
    // Comes before the mutex: a caller blocked here while holding it would keep handOverBatches()
    // from taking the batch, and no place would come free.
    loggingSemaphore().acquire();
    {
        std::lock_guard lock(handOver_->mutex);
        try {
            add(*handOver_->filling);
        } catch (...) {
            loggingSemaphore().release();  // the place was not taken after all
            throw;
        }
        // Counted under the mutex, so `added` agrees with the batch when handOverBatches() takes
        // it. The release pairs with the acquire loads in gathered(), which reads without the
        // mutex.
        handOver_->added.fetch_add(1, std::memory_order_release);
        if (handOver_->scheduled) {
            return;
        }
        handOver_->scheduled = true;
    }
    // Holds the logger weakly but the hand-over state strongly: if the logger goes first, the
    // batch is still taken and its places are given back.
    loggingQueue()->async([weak = weak_from_this(), box = handOver_] { handOverBatches(weak, box); });
}

void Logger::handOverBatches(const std::weak_ptr<Logger>& weak, const std::shared_ptr<HandOver>& box) {
    for (;;) {
        // handedOn can be read without the mutex because only the work item writes it, and
        // `scheduled` admits one at a time.
        const bool some = gathered(box->added, box->handedOn);
        std::unique_ptr<KLGLogBatch> full;
        {
            std::lock_guard lock(box->mutex);
            // A message may slip in after gathered() gave up, so the batch itself decides. Testing
            // it and clearing `scheduled` under one lock makes the next caller queue a new item;
            // apart, they could leave a message stranded.
            if (!some && box->filling->empty()) {
                box->scheduled = false;
                return;
            }
            box->handedOn = box->added.load(std::memory_order_relaxed);
            // The replacement goes in at once, as queueEntry() uses `filling` without a null test.
            // takeSpare() locks spareMutex inside `mutex`; code that nests them the other way
            // round could deadlock.
            full = std::exchange(box->filling, box->takeSpare());
        }
        // The last channel to publish the batch gives it back.
        const std::shared_ptr<const KLGLogBatch> batch(full.release(),
                                                       [box](KLGLogBatch* done) { box->recycle(done); });
        log(batch, weak.lock());
    }
}

std::unique_ptr<KLGLogBatch> Logger::HandOver::takeSpare() {
    std::lock_guard lock(spareMutex);
    if (spare.empty()) {
        return std::make_unique<KLGLogBatch>();
    }
    auto batch = std::move(spare.back());
    spare.pop_back();
    return batch;
}

void Logger::HandOver::recycle(KLGLogBatch* batch) {
    // Owned from the start, so a batch that is not kept is freed on return.
    std::unique_ptr<KLGLogBatch> owned(batch);
    owned->clear();
    // A batch that a burst swelled beyond 524288 bytes is freed, so that spares do not pin its
    // storage; one of exactly that size may stay.
    if (owned->capacity() > kSpareBatchBytes) {
        return;
    }
    std::lock_guard lock(spareMutex);
    if (spare.size() < kSpareBatches) {
        spare.push_back(std::move(owned));
    }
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
    // The key is only an address, but a queued operation owns its channel, so the address cannot
    // pass to another channel while batches wait in this box.
    auto& box = mailboxes_[channel.get()];
    if (!box) {
        box = std::make_shared<Mailbox>();
    }
    return box;
}

void Logger::log(const std::shared_ptr<const KLGLogBatch>& batch, const std::shared_ptr<Logger>& logger) {
    if (logger) {
        const auto [channels, generation] = logger->channels_.get();
        for (const auto& channel : channels) {
            const auto queue = channel ? channel->channelQueue() : nullptr;
            if (!queue) {
                continue;
            }
            const auto box = logger->mailboxFor(channel, channels, generation);
            {
                std::lock_guard lock(box->mutex);
                // A channel listed twice gets the batch twice in its one mailbox and publishes it
                // twice.
                box->pending.push_back(batch);
                if (box->scheduled) {
                    continue;
                }
                box->scheduled = true;
            }
            queue->addOperation([channel, box] {
                // Needs no lock: `scheduled` stays true until this operation has finished with the
                // vector, so no second one works on it.
                auto& taken = box->draining;
                for (;;) {
                    {
                        std::lock_guard lock(box->mutex);
                        if (box->pending.empty()) {
                            box->scheduled = false;
                            return;
                        }
                        std::swap(taken, box->pending);
                    }
                    // Published outside the lock, so a slow channel does not hold up log() on the
                    // logging queue.
                    for (const auto& each : taken) {
                        channel->publishBatch(*each);
                    }
                    // Drops the batches so that they can be recycled, yet keeps the vector's
                    // storage for the next swap.
                    taken.clear();
                }
            });
        }
    }
    // Places are freed on hand-over, not on publishing, so batches waiting in a slow channel's
    // mailbox do not count against the limit. A batch of 3 messages frees 3 places.
    loggingSemaphore().release(static_cast<std::ptrdiff_t>(batch->size()));
}

void Logger::checkMaskMessage(const std::string& text) const {
    std::fprintf(stderr, "%s\n", maskMessage(text).c_str());
}

// Redirects standard error for the whole process, in append mode, so later checkMaskMessage()
// output lands in the file too.
void Logger::saveLogsToFile(const std::string& path) {
    if (std::freopen(path.c_str(), "a", stderr) != nullptr) {
        std::fprintf(stderr, "log path file: %s\n", path.c_str());
    }
}

void Logger::setLevel(KLGLogLevel level) { setLogLevel(level); }

void Logger::setLogObfuscator(std::shared_ptr<LogObfuscator> obfuscator) { setObfuscator(std::move(obfuscator)); }

void Logger::setChannels(std::vector<std::shared_ptr<KLGLogChannel>> channels) {
    // The list replaced is released here, outside the lock.
    const auto replaced = channels_.with([&channels](ChannelList& list) {
        // Raised together with the exchange, so log() reads a list and its number as a pair and
        // mailboxFor() notices the change.
        ++list.generation;
        return std::exchange(list.channels, std::move(channels));
    });
}

std::vector<std::shared_ptr<KLGLogChannel>> Logger::channels() const { return channels_.get(&ChannelList::channels); }

bool Logger::isEnabled() const { return isEnabled_.load(); }

void Logger::setIsEnabled(bool enabled) { isEnabled_.store(enabled); }

KLGLogLevel Logger::logLevel() const { return static_cast<KLGLogLevel>(logLevel_.load()); }

void Logger::setLogLevel(KLGLogLevel level) { logLevel_.store(static_cast<std::uint64_t>(level)); }

std::shared_ptr<LogObfuscator> Logger::obfuscator() const { return obfuscator_.get(); }

void Logger::setObfuscator(std::shared_ptr<LogObfuscator> obfuscator) {
    // The flag changes with the value, so racing setters leave both alike;
    // the obfuscator replaced is released outside the lock.
    const auto replaced = obfuscator_.with([&obfuscator, this](std::shared_ptr<LogObfuscator>& current) {
        hasObfuscator_.store(obfuscator != nullptr, std::memory_order_release);
        return std::exchange(current, std::move(obfuscator));
    });
}
