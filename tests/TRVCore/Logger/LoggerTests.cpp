/*
 * Tests the logging path from the call on a logger to what a channel publishes. A message that
 * passes the enabled flag and the level check occupies a place in a counting semaphore, waits on a
 * static logging queue, and is then handed to the queues of the logger's channels. Publishing
 * happens after the log call, so the tests call settle or waitForCount before they read a
 * RecordingChannel. The logging queue, the semaphore and the shared manager outlive a single test,
 * so a test that blocks, drains or configures one of them must release it again. Decoration is
 * tested on a bare channel, without a logger.
 */
#include "TRVCore/Logger/KLGLoggerImpl/Logger.h"

#include <atomic>
#include <future>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "TRVCore/Logger/KLGLoggerImpl/KLGDefaultLogDecorator.h"
#include "TRVCore/Logger/KLGLoggerImpl/KLGLogObfuscator.h"
#include "TRVCore/Logger/RemoteLog.h"
#include "tests/TRVCore/Logger/RecordingChannel.h"

namespace {

using namespace std::chrono_literals;

// Returns once every message handed to `logger` so far has been published.
void settle(const std::vector<std::shared_ptr<RecordingChannel>>& channels) {
    // The order matters: the logging queue feeds the channel queues, so it is drained first.
    // Waiting on the channels first could return while a message was still on its way to them.
    Logger::loggingQueue()->sync([] {});
    for (const auto& channel : channels) {
        channel->channelQueue()->waitUntilAllOperationsAreFinished();
    }
}

// Gives each test a fresh logger with one recording channel. The level is left alone, so a test
// sets the one it needs before it logs.
class LoggerTest : public ::testing::Test {
protected:
    LoggerTest() : logger(std::make_shared<Logger>()), channel(std::make_shared<RecordingChannel>()) {
        logger->setChannels({channel});
    }

    // Passes the text as the argument of "%@" and not as the format, so a percent sign in it would
    // not be read as a placeholder.
    void log(KLGLogLevel level, const std::string& text) {
        logger->logMessage(level, std::nullopt, __FILE__, __func__, __LINE__, std::nullopt, std::nullopt, "%@", {text});
    }

    std::shared_ptr<Logger> logger;
    std::shared_ptr<RecordingChannel> channel;
};

struct LevelCase {
    KLGLogLevel loggerLevel;
    // Held as a raw number so that a row can name bit patterns such as 3 or 31 directly; the test
    // casts it to KLGLogLevel.
    std::uint64_t messageLevel;
    bool passes;
};

// The rows rule out a plain threshold and a test for shared bits. A logger at info accepts 15 but
// refuses 7 and 31, although both share bits with 15, while a logger at all accepts any of the
// listed patterns. A logger at level 0 accepts nothing.
TEST_F(LoggerTest, LevelPassesWhenEqualOrWhenLoggerHasEveryBit) {
    const LevelCase cases[] = {
        {KLGLogLevel::info, 15, true},
        {KLGLogLevel::info, 3, false},
        {KLGLogLevel::info, 7, false},
        {KLGLogLevel::info, 31, false},
        {KLGLogLevel::info, 63, false},
        {KLGLogLevel::info, 1, false},
        {KLGLogLevel::error, 15, false},
        {KLGLogLevel::all, 1, true},
        {KLGLogLevel::all, 63, true},
        {KLGLogLevel::all, 2, true},
        {static_cast<KLGLogLevel>(0), 15, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "logger " << static_cast<std::uint64_t>(c.loggerLevel) << " message "
                                        << c.messageLevel);
        // A new logger and channel for each row keep the count at zero to start with, so a message
        // from an earlier row can't satisfy a later one.
        auto rowLogger = std::make_shared<Logger>();
        auto rowChannel = std::make_shared<RecordingChannel>();
        rowLogger->setChannels({rowChannel});
        rowLogger->setLevel(c.loggerLevel);
        EXPECT_EQ(rowLogger->isLogEnabledForLevel(static_cast<KLGLogLevel>(c.messageLevel)), c.passes);
        // Logs for real as well as asking isLogEnabledForLevel, so the query and the filter on the
        // logging path can't drift apart unnoticed.
        rowLogger->logMessage(static_cast<KLGLogLevel>(c.messageLevel), std::nullopt, nullptr, nullptr, 0, std::nullopt,
                              std::nullopt, "%@", {"row"});
        settle({rowChannel});
        EXPECT_EQ(rowChannel->texts().size(), c.passes ? 1u : 0u);
    }
}

// Covers the two ways text gets in: logMessage fills a format, while infoWithTag takes its message
// as finished text. Calls without a message or a format publish nothing, so four calls leave two
// texts.
TEST_F(LoggerTest, MessageCarriesItsFieldsAndFormatArgumentsStayAsTheyAre) {
    logger->setLevel(KLGLogLevel::all);
    const auto stamp = platform::Date::fromTimeIntervalSince1970(1234.5);
    // The arguments contain placeholders themselves. The result "<100%d|%@>" shows that inserted
    // text is not scanned again; a second pass would try to fill "%d" and "%@" with arguments that
    // don't exist.
    logger->logMessage(KLGLogLevel::warning, "ctx", "a/b.cpp", "fn", 7, "tag", stamp, "<%@|%@>", {"100%d", "%@"});
    logger->infoWithTag(std::nullopt, std::nullopt, "50% %@ done");
    logger->infoWithTag("t", "c", std::nullopt);  // no message: dropped
    logger->logMessage(KLGLogLevel::info, std::nullopt, nullptr, nullptr, 0, std::nullopt, std::nullopt, std::nullopt,
                       {"x"});  // no format: dropped
    settle({channel});

    // An ASSERT, because the code below indexes received() and would read past its end if a
    // message were lacking.
    ASSERT_EQ(channel->texts(), (std::vector<std::string>{"<100%d|%@>", "50% %@ done"}));
    const auto first = channel->received()[0];
    EXPECT_EQ(first->logLevel(), KLGLogLevel::warning);
    EXPECT_EQ(first->logContext(), "ctx");
    EXPECT_STREQ(first->fileName(), "a/b.cpp");
    EXPECT_STREQ(first->functionName(), "fn");
    EXPECT_EQ(first->lineNumber(), 7);
    EXPECT_EQ(first->tagName(), "tag");
    EXPECT_EQ(first->timeStamp(), stamp);
    const auto second = channel->received()[1];
    // infoWithTag passes on no source location, so the line is 0 and the file name is null.
    EXPECT_EQ(second->lineNumber(), 0);
    EXPECT_EQ(second->fileName(), nullptr);
    ASSERT_TRUE(second->timeStamp().has_value());  // stamped when made
}

// Keeps apart three cases that are easily merged: an empty context or tag stays an empty string,
// an absent one stays nullopt, and an empty message is still published, unlike a missing one.
TEST_F(LoggerTest, ReadyMadeMessagesKeepTheirPlaceAmongTextsAndEmptyFieldsStayEmpty) {
    logger->setLevel(KLGLogLevel::all);
    logger->logText(KLGLogLevel::info, "", nullptr, nullptr, 0, "", std::nullopt, "first");
    // A message built by the caller goes through the same queue as the texts, which is why it
    // comes out second and not ahead of or behind them all.
    logger->queueLogMessage(std::make_shared<KLGLogMessage>("ready"));
    logger->logText(KLGLogLevel::info, std::nullopt, nullptr, nullptr, 0, std::nullopt, std::nullopt, "");
    logger->logText(KLGLogLevel::debug, "c", nullptr, nullptr, 0, "t", std::nullopt, "last");
    settle({channel});

    ASSERT_EQ(channel->texts(), (std::vector<std::string>{"first", "ready", "", "last"}));
    const auto received = channel->received();
    EXPECT_EQ(received[0]->logContext(), "");
    EXPECT_EQ(received[0]->tagName(), "");
    EXPECT_EQ(received[2]->logContext(), std::nullopt);
    EXPECT_EQ(received[2]->tagName(), std::nullopt);
    EXPECT_EQ(received[3]->logContext(), "c");
    EXPECT_EQ(received[3]->tagName(), "t");
    EXPECT_EQ(received[3]->logLevel(), KLGLogLevel::debug);
}

// The level lets everything through, so only the enabled flag can explain the lost message. The
// second call shows that the flag can be turned back on and that the dropped message is not kept
// for later.
TEST_F(LoggerTest, DisabledLoggerDropsPerLevelMessages) {
    logger->setLevel(KLGLogLevel::all);
    logger->setIsEnabled(false);
    logger->errorWithTag(std::nullopt, std::nullopt, "dropped");
    logger->setIsEnabled(true);
    logger->errorWithTag(std::nullopt, std::nullopt, "kept");
    settle({channel});
    EXPECT_EQ(channel->texts(), (std::vector<std::string>{"kept"}));
}

TEST_F(LoggerTest, ObfuscatorMasksTextBeforeItIsQueued) {
    logger->setLevel(KLGLogLevel::all);
    logger->setLogObfuscator(std::make_shared<KLGLogObfuscator>());
    // The sixteen digits come out as twelve asterisks and the last four digits, with the spaces
    // between the groups gone; the word before them is untouched.
    log(KLGLogLevel::info, "card 4111 1111 1111 1111");
    settle({channel});
    EXPECT_EQ(channel->texts(), (std::vector<std::string>{"card ************1111"}));
}

// The Remote functions log through Logger::sharedManager(), so this test uses that instance and
// not the fixture's. Three phases follow each other: level 0 drops the info message, level info
// passes info but neither error nor verbose, and level all passes the five levels logged there.
TEST(RemoteLogTest, EntryPointsFollowTheSharedLoggersLevel) {
    const auto shared = Logger::sharedManager();
    auto channel = std::make_shared<RecordingChannel>();
    shared->setChannels({channel});

    shared->setLevel(static_cast<KLGLogLevel>(0));
    RemoteInfoLog(std::nullopt, std::nullopt, "at zero");
    shared->setLevel(KLGLogLevel::info);
    RemoteInfoLog("tag", "context", "info %d %@");
    RemoteErrorLog(std::nullopt, std::nullopt, "error");
    RemoteVerboseLog(std::nullopt, std::nullopt, "verbose");
    shared->setLevel(KLGLogLevel::all);
    RemoteVerboseLog(std::nullopt, std::nullopt, "v");
    RemoteErrorLog(std::nullopt, std::nullopt, "e");
    RemoteWarnLog(std::nullopt, std::nullopt, "w");
    RemoteDebugLog(std::nullopt, std::nullopt, "d");
    RemoteCrashLog(std::nullopt, std::nullopt, "c");
    // A missing message is dropped even at level all, so it adds nothing to the expected list.
    RemoteInfoLog(std::nullopt, std::nullopt, std::nullopt);
    settle({channel});
    // The shared manager lives on after this test. Its channel and level are reset before the
    // checks, so later tests don't log into this channel even if a check below fails.
    shared->setChannels({});
    shared->setLevel(static_cast<KLGLogLevel>(0));

    EXPECT_EQ(channel->texts(), (std::vector<std::string>{"info %d %@", "v", "e", "w", "d", "c"}));
    const auto info = channel->received().at(0);
    EXPECT_EQ(info->logLevel(), KLGLogLevel::info);
    EXPECT_EQ(info->tagName(), "tag");
    EXPECT_EQ(info->logContext(), "context");
    // The recorded location is that of the entry point, not of the code that called it; a call
    // from here would otherwise carry the name of the test's body.
    EXPECT_STREQ(info->functionName(), "RemoteInfoLog");
    EXPECT_GT(info->lineNumber(), 0);
    const std::vector<KLGLogLevel> levels = {KLGLogLevel::verbose, KLGLogLevel::error, KLGLogLevel::warning,
                                             KLGLogLevel::debug, KLGLogLevel::crash};
    for (std::size_t i = 0; i < levels.size(); ++i) {
        // Index 0 holds the message logged at level info, so the five that follow are at i + 1.
        EXPECT_EQ(channel->received().at(i + 1)->logLevel(), levels[i]);
    }
}

// Eight threads log 400 messages each, 3200 in all. That is more than the 1000 that may wait at
// once, so producers can also run into the limit while they race.
TEST_F(LoggerTest, MessagesFromManyThreadsReachEveryChannelOnceInOneOrder) {
    auto second = std::make_shared<RecordingChannel>();
    logger->setChannels({channel, second});
    logger->setLevel(KLGLogLevel::all);
    constexpr int kThreads = 8;
    constexpr int kPerThread = 400;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < kPerThread; ++i) {
                log(KLGLogLevel::info, std::to_string(t) + ":" + std::to_string(i));
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // Waits with a time limit first, so that lost messages fail the test here. The wait ends at
    // 3200 or more; settle then lets any surplus arrive, and the exact size check below would
    // catch it.
    ASSERT_TRUE(channel->waitForCount(kThreads * kPerThread));
    ASSERT_TRUE(second->waitForCount(kThreads * kPerThread));
    settle({channel, second});

    const auto texts = channel->texts();
    // Comparing whole lists checks the order too: both channels must have seen the same
    // interleaving of the threads.
    EXPECT_EQ(texts, second->texts());
    EXPECT_EQ(std::set<std::string>(texts.begin(), texts.end()).size(), texts.size());
    ASSERT_EQ(texts.size(), static_cast<std::size_t>(kThreads * kPerThread));
    // Each thread's messages keep the order it logged them in.
    std::vector<int> next(kThreads, 0);
    for (const auto& text : texts) {
        const auto colon = text.find(':');
        const int thread = std::stoi(text.substr(0, colon));
        // For "3:17", thread 3 must have had 17 messages before this one. The counter moves on by
        // one, so a gap, a repeat or a swap within a thread fails.
        EXPECT_EQ(std::stoi(text.substr(colon + 1)), next[thread]++);
    }
}

TEST_F(LoggerTest, CallerBlocksOnlyWhileAThousandMessagesWait) {
    logger->setLevel(KLGLogLevel::all);
    std::promise<void> gate;
    // Holds up the logging queue, so no message is handed over and none gives its place back. The
    // shared future is copyable, which keeps the block copyable too.
    Logger::loggingQueue()->async([opened = gate.get_future().share()] { opened.wait(); });

    std::atomic<int> returned{0};
    std::thread producer([&] {
        for (int i = 0; i < 1001; ++i) {
            log(KLGLogLevel::info, std::to_string(i));
            // Counted only after log returns, so the counter stops at the call that blocks.
            ++returned;
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (returned.load() < 1000 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    // Leaves time for the 1001st call to return if nothing held it back; without the pause the
    // check could pass too early.
    std::this_thread::sleep_for(50ms);
    // An EXPECT and not an ASSERT: returning here would destroy a joinable thread, which ends the
    // process.
    EXPECT_EQ(returned.load(), 1000);  // the 1001st waits for a free place
    // The gate must open before the join, since the producer can't finish until a message leaves
    // the queue and frees a place.
    gate.set_value();
    producer.join();
    ASSERT_TRUE(channel->waitForCount(1001));
    EXPECT_EQ(channel->texts().back(), "1000");
}

TEST_F(LoggerTest, MessageOfALoggerGoneBeforeHandOverGoesNowhereAndFreesItsPlace) {
    logger->setLevel(KLGLogLevel::all);
    std::promise<void> gate;
    Logger::loggingQueue()->async([opened = gate.get_future().share()] { opened.wait(); });
    // The message is queued behind the closed gate, so the logger is gone by the time its turn
    // comes. Opening the gate before the reset would make the result a matter of timing.
    log(KLGLogLevel::info, "orphan");
    logger.reset();
    gate.set_value();
    settle({channel});
    EXPECT_TRUE(channel->texts().empty());

    auto& semaphore = Logger::loggingSemaphore();
    int free = 0;
    // Counts the free places by taking them without blocking. A place still held by the orphan
    // would end the loop at one less than the full count.
    while (free < Logger::kLoggingSemaphoreCount && semaphore.try_acquire()) {
        ++free;
    }
    // Gives back exactly what was taken; otherwise later loggers would block for want of places.
    semaphore.release(free);
    EXPECT_EQ(free, Logger::kLoggingSemaphoreCount);
}

// Reports an error and still returns a message, so the test can show that the error decides and
// not a null result.
class FailingDecorator : public KLGLogDecorator {
public:
    std::shared_ptr<KLGLogMessage> decorateMessage(const std::shared_ptr<KLGLogMessage>& message,
                                                   platform::ErrorPtr& error) override {
        (void)message;
        error = platform::makeError("test", 1, "failed");
        return std::make_shared<KLGLogMessage>("failed result");
    }
};

TEST(KLGBaseChannelTest, DecoratorsRunInOrderAndAFailingOneLeavesTheMessage) {
    KLGBaseChannel channel;
    auto square = std::make_shared<KLGDefaultLogDecorator>();
    square->setPattern("[%message]");
    auto angle = std::make_shared<KLGDefaultLogDecorator>();
    angle->setPattern("<%message>");
    channel.setDecorators({std::make_shared<FailingDecorator>(), square, angle});

    const auto message = std::make_shared<KLGLogMessage>("text");
    // Starting from "text", the failing decorator changes nothing, the square one gives "[text]"
    // and the angle one wraps that as "<[text]>".
    const auto decorated = channel.applyMessageDecoration(message);
    // The failing decorator's result is ignored; the others wrap in order.
    EXPECT_EQ(decorated->logMessage(), "<[text]>");
    // Other channels share the original: it keeps its text.
    EXPECT_EQ(message->logMessage(), "text");

    KLGBaseChannel plain;
    // Without decorators the same object comes back, not a copy.
    EXPECT_EQ(plain.applyMessageDecoration(message), message);
    // One operation at a time keeps a channel's messages in the order they were queued.
    EXPECT_EQ(plain.channelQueue()->maxConcurrentOperationCount(), 1);
}

}  // namespace
