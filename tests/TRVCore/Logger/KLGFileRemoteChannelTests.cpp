/*
 * Runs the remote file channel from end to end: a logger hands messages to the channel's queue,
 * the channel appends them to a log file, and when an upload is due it moves that file aside as
 * the sync file and posts it. The delegate supplies the address and body and is told how the
 * upload ended; loopback servers take the posts. Uploads go out through the main queue, which
 * stands still until a test drives it, so the state just before an upload can be checked. Tests
 * therefore settle the queues first, look at the files, and then wait for uploads.
 */
#include "TRVCore/Logger/KLGLoggerImpl/KLGFileRemoteChannel.h"

#include <atomic>
#include <future>
#include <latch>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "TRVCore/Logger/KLGLoggerImpl/KLGDefaultLogDecorator.h"
#include "TRVCore/Logger/KLGLoggerImpl/Logger.h"
#include "TRVCore/Logger/RemoteLog.h"
#include "TRVCore/Logger/TRVLogger.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Text.h"
#include "platform/net/URLError.h"
#include "platform/security/Certificate.h"
#include "platform/security/ServerTrust.h"
#include "platform/security/testing/TrustAnchorsForTesting.h"
#include "sandbox/ContentHost.h"
#include "tests/TRVCore/Logger/RecordingChannel.h"
#include "tests/support/RunLoopHelpers.h"
#include "tests/support/SandboxFixture.h"
#include "tests/support/SandboxServer.h"

namespace {

using namespace std::chrono_literals;

// Stands in for the app's side of the channel. The address, headers and errors are guarded by the
// mutex and the flag and counters are atomic, so a test can change or read them while the channel
// calls in from other threads.
class ScriptedDelegate : public KLGRemoteChannelDelegate {
public:
    void setURL(std::optional<platform::URL> url) {
        std::lock_guard lock(mutex_);
        url_ = std::move(url);
    }
    void setHeaders(nlohmann::json headers) {
        std::lock_guard lock(mutex_);
        headers_ = std::move(headers);
    }

    nlohmann::json requestHeaders() override {
        std::lock_guard lock(mutex_);
        return headers_;
    }
    std::optional<platform::URL> requestURL() override {
        std::lock_guard lock(mutex_);
        return url_;
    }
    void didStartedRemoteLogging() override { ++started; }
    void didFinishRemoteLogging() override { ++finished; }
    void didReceiveErrorInRemoteLoggig(const platform::Error& error) override {
        std::lock_guard lock(mutex_);
        errors_.push_back(error);
    }
    bool shouldSyncLogWithServer() override { return syncNow.load(); }
    // Puts the whole file text under one key, which uploadedText and lastHostUpload read back.
    nlohmann::json requestBodyForLog(const std::string& log) override { return {{"text", log}}; }

    std::vector<platform::Error> errors() const {
        std::lock_guard lock(mutex_);
        return errors_;
    }
    // A successful upload adds to finished and a failed one to the errors, so the sum counts
    // uploads that are over, whichever way they went.
    std::size_t ended() const { return static_cast<std::size_t>(finished.load()) + errors().size(); }

    std::atomic<bool> syncNow{false};
    std::atomic<int> started{0};
    std::atomic<int> finished{0};

private:
    mutable std::mutex mutex_;
    std::optional<platform::URL> url_;
    nlohmann::json headers_ = nullptr;
    std::vector<platform::Error> errors_;
};

// Gives nullopt for a file that can't be read, so a missing file doesn't compare equal to an empty
// one.
std::optional<std::string> fileText(const std::filesystem::path& path) {
    const auto bytes = platform::readFile(path);
    if (!bytes) {
        return std::nullopt;
    }
    return platform::toString(*bytes);
}

// A channel as the SDK makes it ("RemoteLogs", 3 KB, Library/Logs, prefix
// ","), fed by a logger of its own, uploading to the loopback sandbox.
class RemoteChannelTest : public testsupport::SandboxTest {
protected:
    // The test root certificate is registered before anything is posted, since the sandbox speaks
    // HTTPS with a certificate from the test PKI. The handler reads status on each request, so a
    // test can change the reply between two uploads. The logger gets the channel last, once its
    // delegate and prefix are set.
    RemoteChannelTest() {
        platform::TrustAnchorsForTesting::setAdditionalSystemAnchors(
            {platform::Certificate::fromDER(testsupport::testPKI().rootCA().der)});
        server.post("/logging/remotelog", [this](const auto&, auto& response) {
            response.status = status.load();
            response.set_content("{}", "application/json");
        });
        delegate->setURL(platform::URL::fromString(server.baseURL() + "/logging/remotelog"));
        channel = KLGFileRemoteChannel::create("RemoteLogs", 3, "Library/Logs");
        channel->setDelegate(delegate);
        channel->setLogPrefix(",");
        logger->setLevel(KLGLogLevel::all);
        logger->setChannels({channel});
    }

    // Waits up to 10 s for a running upload to end, because the server's handler uses this
    // fixture's members. The extra root is then taken out again, so it doesn't stay in force for
    // later tests.
    ~RemoteChannelTest() override {
        testsupport::waitOnMain([this] { return !channel->isSyncing(); }, 10s);
        platform::TrustAnchorsForTesting::setAdditionalSystemAnchors({});
    }

    // Settling after every message means that each write reaches the channel as a batch of its
    // own. Tests that need several messages in one batch call the logger directly.
    void write(const std::string& text) {
        logger->infoWithTag(std::nullopt, std::nullopt, text);
        settle();
    }

    // The order matters. The empty block on the logging queue runs after the messages queued
    // before it, so by then they have been handed to the channel's queue; waiting on that queue
    // first could find it empty too early. Uploads are not waited for here.
    void settle() {
        Logger::loggingQueue()->sync([] {});
        channel->channelQueue()->waitUntilAllOperationsAreFinished();
    }

    // Drives the main queue until `count` uploads have ended and the last one
    // has finished its bookkeeping.
    bool waitForUploads(std::size_t count) {
        // The count is a total since the fixture was made, not since the last call: a test waits
        // for 1, then 2, then 3. Checking isSyncing as well keeps a test from writing its next
        // entry while the channel still counts the old upload as running. Gives false after 10 s.
        return testsupport::waitOnMain([&] { return delegate->ended() >= count && !channel->isSyncing(); }, 10s);
    }

    std::filesystem::path logFile() const { return platform::Sandbox::library() / "Logs" / "RemoteLogs.log"; }
    std::filesystem::path syncFile() const { return platform::Sandbox::library() / "Logs" / "RemoteLogs_Sync.log"; }

    // Index follows the order in which the server took the requests. A body that is not a JSON
    // object gives an empty text, while an index past the last request throws.
    std::string uploadedText(std::size_t index) const {
        const auto body = platform::json::parseObject(server.requests().at(index).body);
        return body ? body->value("text", "") : "";
    }

    testsupport::HttpsSandbox server;
    std::atomic<int> status{200};
    std::shared_ptr<ScriptedDelegate> delegate = std::make_shared<ScriptedDelegate>();
    std::shared_ptr<Logger> logger = std::make_shared<Logger>();
    std::shared_ptr<KLGFileRemoteChannel> channel;
};

TEST_F(RemoteChannelTest, EntriesFollowThePrefixWithNothingBetween) {
    write("A");
    write("B");
    EXPECT_EQ(fileText(logFile()), ",A,B");
    EXPECT_FALSE(channel->isSyncing());
    EXPECT_EQ(delegate->started.load(), 0);
}

TEST_F(RemoteChannelTest, CapCountsUtf8BytesWithThePrefixAndReachingItUploads) {
    // 1536 two-byte characters and the prefix: 3073 bytes.
    std::string tooLong;
    for (int i = 0; i < 1536; ++i) {
        tooLong += "\xC3\xA9";
    }
    write(tooLong);
    // The size is reported although the entry was refused: 1536 * 2 + 1 = 3073 is one byte over
    // the cap of 3 * 1024 = 3072, so nothing is written and no upload starts.
    EXPECT_EQ(channel->logmsgsize(), 3073);
    EXPECT_FALSE(std::filesystem::exists(logFile()));
    EXPECT_FALSE(channel->isSyncing());

    // One byte less passes as an entry, since only a size above the cap is refused, but it fills
    // the file to the cap, and that is enough to start an upload.
    const std::string exact(3071, 'x');  // 3072 bytes with the prefix
    write(exact);
    // Moved aside at once; posted 0.1 s later on the main queue.
    EXPECT_TRUE(channel->isSyncing());
    EXPECT_FALSE(std::filesystem::exists(logFile()));
    // The sync file can be read here without a race, because the post waits for the main queue and
    // nothing drives that before waitForUploads.
    EXPECT_EQ(fileText(syncFile()), "," + exact);
    ASSERT_TRUE(waitForUploads(1));
    EXPECT_EQ(delegate->finished.load(), 1);
    EXPECT_EQ(delegate->started.load(), 1);
    ASSERT_EQ(server.requests().size(), 1u);
    const auto request = server.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("Accept"), "application/json");
    EXPECT_EQ(uploadedText(0), "," + exact);
    EXPECT_FALSE(std::filesystem::exists(syncFile()));
}

struct TriggerCase {
    const char* name;
    bool delegateAsks;
    double clockAhead;  // seconds the clock stands ahead of the file's times
    bool uploads;
};

TEST_F(RemoteChannelTest, UploadStartsWhenAskedOrWhenTheFileIsOlderThanFiveDays) {
    // Five days are 432000 s; the last two cases stand 10 s on either side of that.
    const TriggerCase cases[] = {
        {"small and fresh", false, 0, false},
        {"delegate asks", true, 0, true},
        {"changed just under five days ago", false, 431990, false},
        {"changed more than five days ago", false, 432010, true},
    };
    std::size_t uploads = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the clock is moved, not the file's times, so a file written a moment ago looks
        // clockAhead seconds old to the channel. The clock is put in place before the write, which
        // is when the age is checked, and goes back at the end of each round.
        platform::ScopedClock clock(
            std::make_shared<platform::ManualClock>(platform::Date::now().addingTimeInterval(c.clockAhead)));
        delegate->syncNow = c.delegateAsks;
        write(c.name);
        EXPECT_EQ(channel->isSyncing(), c.uploads);
        if (c.uploads) {
            ASSERT_TRUE(waitForUploads(++uploads));
            EXPECT_EQ(uploadedText(uploads - 1), std::string(",") + c.name);
        } else {
            EXPECT_EQ(fileText(logFile()), std::string(",") + c.name);
            // Without this the next case would find this entry still in the log file and its
            // expected text would not match. Cases that upload leave no log file behind.
            platform::removeFile(logFile());
        }
    }
    EXPECT_EQ(server.requests().size(), uploads);
    EXPECT_EQ(delegate->finished.load(), static_cast<int>(uploads));
}

TEST_F(RemoteChannelTest, EntriesHeldBackInABatchCountAndGoWithTheUpload) {
    // Both messages reach the channel in one batch while its queue is held.
    std::promise<void> gate;
    // Blocks the channel's queue, which runs one operation at a time, until the gate opens. The
    // future is shared so that the lambda holding it can be copied.
    channel->channelQueue()->addOperation([opened = gate.get_future().share()] { opened.wait(); });
    // With its prefix each entry takes 2001 bytes and passes on its own; together they make 4002,
    // which is over 3072.
    const std::string first(2000, 'a');
    const std::string second(2000, 'b');
    logger->infoWithTag(std::nullopt, std::nullopt, first);
    logger->infoWithTag(std::nullopt, std::nullopt, second);
    // Both messages must have left the logging queue before the gate opens, or the channel could
    // take them as two batches.
    Logger::loggingQueue()->sync([] {});
    gate.set_value();
    settle();
    // The second brought the file past the cap: both went to the sync file.
    EXPECT_EQ(fileText(syncFile()), "," + first + "," + second);
    ASSERT_TRUE(waitForUploads(1));
    EXPECT_EQ(uploadedText(0), "," + first + "," + second);
}

TEST_F(RemoteChannelTest, ReplyThatIsNot2xxKeepsTheSyncFileUntilOneIs) {
    // The delegate keeps asking for a sync throughout, so every write below tries to start an
    // upload.
    status = 500;
    delegate->syncNow = true;
    write("A");
    ASSERT_TRUE(waitForUploads(1));
    EXPECT_EQ(delegate->finished.load(), 0);
    ASSERT_EQ(delegate->errors().size(), 1u);
    EXPECT_EQ(delegate->errors()[0].domain(), platform::kURLErrorDomain);
    // The status code travels in the error's userInfo; the fallback of 0 makes a missing one fail
    // the check.
    EXPECT_EQ(delegate->errors()[0].userInfo().value("statusCode", 0), 500);
    EXPECT_EQ(fileText(syncFile()), ",A");

    // The kept sync file goes first; newer entries wait in the log file.
    status = 200;
    write("B");
    ASSERT_TRUE(waitForUploads(2));
    EXPECT_EQ(delegate->finished.load(), 1);
    EXPECT_EQ(uploadedText(1), ",A");
    EXPECT_FALSE(std::filesystem::exists(syncFile()));
    EXPECT_EQ(fileText(logFile()), ",B");

    // No sync file is left by now, so the log file itself is moved aside, and B, which had waited
    // there, goes out together with C.
    write("C");
    ASSERT_TRUE(waitForUploads(3));
    EXPECT_EQ(uploadedText(2), ",B,C");
    EXPECT_FALSE(std::filesystem::exists(syncFile()));
}

TEST_F(RemoteChannelTest, TransportErrorKeepsTheSyncFileForTheNextUpload) {
    int closedPort = 0;
    {
        // The server takes a free port and gives it up at the end of the block, which leaves a
        // port number that nothing is expected to listen on.
        testsupport::HttpsSandbox gone;
        closedPort = gone.port();
    }
    delegate->setURL(
        platform::URL::fromString("https://127.0.0.1:" + std::to_string(closedPort) + "/logging/remotelog"));
    delegate->syncNow = true;
    write("A");
    ASSERT_TRUE(waitForUploads(1));
    ASSERT_EQ(delegate->errors().size(), 1u);
    EXPECT_EQ(delegate->errors()[0].domain(), platform::kURLErrorDomain);
    // No reply came, so there is no status to report. This is how a transport error differs from a
    // refusal, which has the same domain.
    EXPECT_FALSE(delegate->errors()[0].userInfo().contains("statusCode"));
    EXPECT_EQ(fileText(syncFile()), ",A");
    EXPECT_TRUE(server.requests().empty());

    delegate->setURL(platform::URL::fromString(server.baseURL() + "/logging/remotelog"));
    write("B");
    ASSERT_TRUE(waitForUploads(2));
    EXPECT_EQ(delegate->finished.load(), 1);
    EXPECT_EQ(uploadedText(0), ",A");
    EXPECT_FALSE(std::filesystem::exists(syncFile()));
}

TEST_F(RemoteChannelTest, OneUploadRunsAtATime) {
    delegate->syncNow = true;
    write("A");
    write("B");  // an upload runs: B waits in a new log file
    ASSERT_TRUE(waitForUploads(1));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(uploadedText(0), ",A");
    // B stays in the log file although the delegate still asks for a sync: the end of an upload
    // does not start the next one, another write does.
    EXPECT_EQ(fileText(logFile()), ",B");
}

TEST_F(RemoteChannelTest, RequestCarriesTheDelegatesBodyAndHeaders) {
    // One header replaces a default and one is new, while Content-Type is left out to show that
    // its default stays. The request is only built here, not sent.
    delegate->setHeaders({{"Accept", "text/plain"}, {"X-App", "7"}});
    const auto request = channel->uploadRequestForText(",A,,B");
    EXPECT_EQ(request.HTTPMethod(), "POST");
    EXPECT_EQ(request.timeoutInterval(), 60);
    EXPECT_EQ(request.url()->absoluteString(), server.baseURL() + "/logging/remotelog");
    EXPECT_EQ(request.valueForHTTPHeaderField("Content-Type"), "application/json");
    EXPECT_EQ(request.valueForHTTPHeaderField("Accept"), "text/plain");
    EXPECT_EQ(request.valueForHTTPHeaderField("X-App"), "7");
    ASSERT_TRUE(request.HTTPBody());
    EXPECT_EQ(platform::toString(*request.HTTPBody()), R"({"text":",A,,B"})");

    // A delegate that builds the bytes from the entries is asked first.
    class EntriesDelegate : public ScriptedDelegate {
    public:
        // When this gives bytes they become the body as they are, and the JSON from
        // requestBodyForLog is not used. It gets the single entries, not the file text.
        std::optional<platform::Bytes> requestDataForLogs(const std::vector<std::string>& logs) override {
            std::string joined;
            for (const auto& log : logs) {
                joined += "[" + log + "]";
            }
            return platform::toBytes(joined);
        }
    };
    auto entries = std::make_shared<EntriesDelegate>();
    channel->setDelegate(entries);
    EXPECT_EQ(platform::toString(*channel->uploadRequestForText(",A,,B").HTTPBody()), "[A][B]");
    // Cutting ",A,,B" at the prefix gives empty pieces before A and between the two commas; these
    // are left out. An empty text gives nullopt rather than an empty list.
    EXPECT_EQ(channel->getLogStatementsFromString(",A,,B"), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(channel->getLogStatementsFromString(""), std::nullopt);
}

TEST_F(RemoteChannelTest, TargetChannelGetsEveryMessageAsReceived) {
    auto target = std::make_shared<RecordingChannel>();
    channel->setTargetChannel(target);
    // 4001 bytes with the prefix are too many for the file, but the target still gets the message:
    // the size limit holds for the channel's own file alone.
    write(std::string(4000, 'x'));
    write("short");
    EXPECT_EQ(target->texts(), (std::vector<std::string>{std::string(4000, 'x'), "short"}));
    EXPECT_EQ(fileText(logFile()), ",short");
}

TEST_F(RemoteChannelTest, MessagesFromManyThreadsAreEachWrittenOnce) {
    channel->setMaxfilesize(1 << 20);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < 100; ++i) {
                logger->infoWithTag(std::nullopt, std::nullopt, std::to_string(t) + "-" + std::to_string(i));
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // Comes after the joins, so that no thread can still queue a message behind the block that
    // settle puts on the logging queue.
    settle();
    const auto entries = channel->getLogStatementsFromString(fileText(logFile()).value_or(""));
    ASSERT_TRUE(entries);
    EXPECT_EQ(entries->size(), 400u);
    // The texts are all different, so 400 entries that are also 400 distinct ones mean that none
    // was lost and none written twice.
    EXPECT_EQ(std::set<std::string>(entries->begin(), entries->end()).size(), 400u);
}

TEST_F(RemoteChannelTest, ReadyMadeMessagesAndDecoratorsKeepTheirPlaceInTheFile) {
    // The plain round must come first, as the decorator set in the second stays on the channel.
    for (const bool decorated : {false, true}) {
        SCOPED_TRACE(decorated ? "decorated" : "plain");
        if (decorated) {
            auto square = std::make_shared<KLGDefaultLogDecorator>();
            square->setPattern("[%message]");
            channel->setDecorators({square});
        }
        // One batch: the channel's queue is held until all three are handed on.
        std::promise<void> gate;
        channel->channelQueue()->addOperation([opened = gate.get_future().share()] { opened.wait(); });
        logger->infoWithTag(std::nullopt, std::nullopt, "A");
        // A message made by the caller goes in between two that the logger makes itself, to show
        // that both kinds keep one common order within a batch.
        logger->queueLogMessage(std::make_shared<KLGLogMessage>("ready"));
        logger->infoWithTag(std::nullopt, std::nullopt, "B");
        Logger::loggingQueue()->sync([] {});
        gate.set_value();
        settle();
        EXPECT_EQ(fileText(logFile()), decorated ? ",[A],[ready],[B]" : ",A,ready,B");
        // This holds just the last entry, with its prefix and after decoration, not the whole
        // batch.
        EXPECT_EQ(channel->strLogmessege(), decorated ? ",[B]" : ",B");
        platform::removeFile(logFile());
    }
}

TEST_F(RemoteChannelTest, BurstFromEightThreadsAtOnceLosesNoLineAndKeepsEachThreadsOrder) {
    // An entry takes at most 86 bytes with its prefix ("7:499", 80 dots and the comma), so 4000 of
    // them stay under 344000 bytes. That is far over the 3072 the fixture sets but below 1048576;
    // with the smaller cap uploads would carry parts of the burst away from the log file.
    channel->setMaxfilesize(1 << 20);
    constexpr int kThreads = 8;
    constexpr int kPerThread = 500;
    // Long enough that the burst spans several batches and several writes.
    const std::string padding(80, '.');
    // Holds every thread until all eight have arrived, so that they really log at the same time.
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int i = 0; i < kPerThread; ++i) {
                logger->infoWithTag(std::nullopt, std::nullopt, std::to_string(t) + ":" + std::to_string(i) + padding);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    settle();
    EXPECT_FALSE(channel->isSyncing());
    const auto entries = channel->getLogStatementsFromString(fileText(logFile()).value_or(""));
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), static_cast<std::size_t>(kThreads * kPerThread));
    // Holds for each thread the number its next line must carry. Lines of different threads may
    // mix freely, but a lost, doubled or swapped line within one thread breaks the comparison
    // below.
    std::vector<int> next(kThreads, 0);
    for (const auto& entry : *entries) {
        const auto colon = entry.find(':');
        ASSERT_NE(colon, std::string::npos) << entry;
        const int thread = std::stoi(entry.substr(0, colon));
        // The number read from the entry is used as an index into next, so a damaged line has to
        // stop the test before that.
        ASSERT_GE(thread, 0);
        ASSERT_LT(thread, kThreads);
        EXPECT_EQ(entry, std::to_string(thread) + ":" + std::to_string(next[thread]++) + padding);
    }
    EXPECT_EQ(next, std::vector<int>(kThreads, kPerThread));
}

// The same channel uploading to the sandbox content host's remote-log endpoint.
class ContentHostUploadTest : public RemoteChannelTest {
protected:
    // The base constructor has pointed the delegate at its own server; this turns it to the host,
    // which as a member is ready before this body runs.
    ContentHostUploadTest() { useHost(); }

    void useHost() {
        delegate->setURL(platform::URL::fromString(host.baseURL() + std::string(sandbox::ContentHost::kRemoteLogPath)));
    }

    void useClosedPort() {
        int closedPort = 0;
        {
            testsupport::HttpsSandbox gone;
            closedPort = gone.port();
        }
        delegate->setURL(
            platform::URL::fromString("https://127.0.0.1:" + std::to_string(closedPort) + "/logging/remotelog"));
    }

    // Takes the newest upload the host has recorded, or an empty text when there is none or its
    // body is not a JSON object.
    std::string lastHostUpload() const {
        const auto uploads = host.remoteLogUploads();
        if (uploads.empty()) {
            return "";
        }
        const auto body = platform::json::parseObject(uploads.back());
        return body ? body->value("text", "") : "";
    }

    sandbox::ContentHost host{testsupport::testPKI().serverCredentials(),
                              sandbox::ContentHost::defaultFixturesFolder()};
};

struct RefusalCase {
    const char* name;
    int status;  // 0: a transport error
    bool dropped;
};

TEST_F(ContentHostUploadTest, BatchRefusedForGoodIsDroppedAndOthersAreKeptForTheNextUpload) {
    // Among the replies tried, 400, 403 and 404 drop the batch. 408 and 429 are 4xx as well but
    // keep it, like the 5xx replies and a failed connection.
    const RefusalCase cases[] = {
        {"400", 400, true},  {"403", 403, true},  {"404", 404, true},  {"408", 408, false},
        {"429", 429, false}, {"500", 500, false}, {"503", 503, false}, {"transport error", 0, false},
    };
    delegate->syncNow = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string first = std::string("first ") + c.name;
        const std::string later = std::string("later ") + c.name;
        if (c.status == 0) {
            useClosedPort();
        } else {
            host.setRemoteLogStatus(c.status);
        }
        // The delegate's counters run on through all cases, so each case measures from where they
        // stand now.
        const std::size_t ended = delegate->ended();
        const int finished = delegate->finished.load();
        write(first);
        ASSERT_TRUE(waitForUploads(ended + 1));
        // A dropped batch counts as an error too, not as finished; dropping only decides whether
        // the sync file stays.
        EXPECT_EQ(delegate->finished.load(), finished);
        const auto errors = delegate->errors();
        ASSERT_FALSE(errors.empty());
        if (c.status == 0) {
            EXPECT_FALSE(errors.back().userInfo().contains("statusCode"));
        } else {
            EXPECT_EQ(errors.back().userInfo().value("statusCode", 0), c.status);
            EXPECT_EQ(lastHostUpload(), "," + first);
        }
        EXPECT_EQ(fileText(syncFile()), c.dropped ? std::nullopt : std::optional<std::string>("," + first));

        // The server takes uploads again: a dropped batch holds nothing
        // back, a kept one goes first.
        host.setRemoteLogStatus(200);
        useHost();
        write(later);
        ASSERT_TRUE(waitForUploads(ended + 2));
        EXPECT_EQ(delegate->finished.load(), finished + 1);
        if (c.dropped) {
            EXPECT_EQ(lastHostUpload(), "," + later);
        } else {
            EXPECT_EQ(lastHostUpload(), "," + first);
            // The kept batch went alone and left "later" in the log file. This further write sends
            // both, so the next case starts with neither file on disk, as the two checks at the
            // end confirm.
            write("then");
            ASSERT_TRUE(waitForUploads(ended + 3));
            EXPECT_EQ(lastHostUpload(), "," + later + ",then");
        }
        EXPECT_FALSE(std::filesystem::exists(syncFile()));
        EXPECT_FALSE(std::filesystem::exists(logFile()));
    }
}

TEST_F(ContentHostUploadTest, LogKeptBesideAWaitingSyncFileIsTrimmedOldestEntriesFirst) {
    // As after a restart while the server was away: a batch waits in the
    // sync file and the log file has grown behind it.
    ASSERT_TRUE(platform::writeFileAtomically(syncFile(), std::string_view(",kept")));
    // One old entry of 5001 bytes with its prefix, already over the cap. It is not in written, so
    // the comparison with the newest entries fails if any of it survives the trimming.
    ASSERT_TRUE(platform::writeFileAtomically(logFile(), "," + std::string(5000, 'o')));
    host.setRemoteLogStatus(503);
    const std::int64_t cap = channel->maxfilesize();
    std::vector<std::string> written;
    // An entry is 6 + 4 + 90 = 100 bytes, 101 with the prefix, so a burst adds 20200 bytes.
    // Numbers run on from one burst to the next, 0000 to 0199 and then 0200 to 0399, which keeps
    // every entry distinct.
    auto burst = [&] {
        for (int i = 0; i < 200; ++i) {
            char number[8];
            std::snprintf(number, sizeof number, "%04zu", written.size());
            written.push_back("entry-" + std::string(number) + std::string(90, 'x'));
            logger->infoWithTag(std::nullopt, std::nullopt, written.back());
        }
        settle();
    };
    // Whole entries, the newest, in order, within the bound.
    auto expectNewestWithinBound = [&] {
        const std::string text = fileText(logFile()).value_or("");
        EXPECT_LE(static_cast<std::int64_t>(text.size()), KLGFileRemoteChannel::kRetainedLogCaps * cap);
        // Trimming takes away whole entries, so the text may end up short of the trimmed size by
        // less than one entry, which is 101 bytes with its prefix.
        EXPECT_GT(static_cast<std::int64_t>(text.size()), KLGFileRemoteChannel::kTrimmedLogCaps * cap - 101);
        const auto entries = channel->getLogStatementsFromString(text).value_or(std::vector<std::string>{});
        EXPECT_FALSE(entries.empty());
        // With more entries than were written, the iterator below would start before the beginning
        // of the vector, so that case is reported separately.
        if (entries.size() <= written.size()) {
            EXPECT_EQ(entries, std::vector<std::string>(written.end() - static_cast<std::ptrdiff_t>(entries.size()),
                                                        written.end()));
        } else {
            ADD_FAILURE() << "more entries than written";
        }
        return text;
    };

    burst();
    expectNewestWithinBound();
    ASSERT_TRUE(waitForUploads(1));  // the waiting batch, refused for now
    ASSERT_EQ(delegate->errors().size(), 1u);
    burst();
    // Kept to compare with the last upload, which must carry exactly this text and the one entry
    // added after it.
    const std::string trimmed = expectNewestWithinBound();
    EXPECT_EQ(fileText(syncFile()), ",kept");

    // Back again: the waiting batch goes, then the trimmed log.
    host.setRemoteLogStatus(200);
    // Needs no new write: the second burst has already asked for this upload, but it is posted
    // only once the main queue is driven here, and by then the host accepts again.
    ASSERT_TRUE(waitForUploads(2));
    EXPECT_EQ(lastHostUpload(), ",kept");
    write("last");
    ASSERT_TRUE(waitForUploads(3));
    EXPECT_EQ(lastHostUpload(), trimmed + ",last");
    EXPECT_EQ(delegate->finished.load(), 2);
}

class ChannelSetUpTest : public testsupport::SandboxTest {};

TEST_F(ChannelSetUpTest, DefaultsAndFolders) {
    const auto plain = KLGFileRemoteChannel::create();
    EXPECT_EQ(plain->logFilePath(), platform::Sandbox::documents() / "Logs" / "KLGLogFile.log");
    EXPECT_EQ(plain->logPrefix(), "</>");
    EXPECT_EQ(plain->maxfilesize(), 1048576);
    EXPECT_EQ(plain->channelQueue()->maxConcurrentOperationCount(), 1);

    // An empty name, a size of 0 and an empty folder each fall back to the same defaults as no
    // arguments at all.
    const auto empty = KLGFileRemoteChannel::create("", 0, "");
    EXPECT_EQ(empty->logFilePath(), plain->logFilePath());
    EXPECT_EQ(empty->maxfilesize(), 1048576);

    // The first part of the path picks the sandbox folder and the rest is created below it. The
    // size is given in KB, so 2 becomes 2048 bytes.
    const auto caches = KLGFileRemoteChannel::create("x", 2, "Caches/sub");
    EXPECT_EQ(caches->parentdirpath(), platform::Sandbox::caches() / "sub");
    EXPECT_TRUE(std::filesystem::is_directory(caches->parentdirpath()));
    EXPECT_EQ(caches->maxfilesize(), 2048);

    // With an unknown first part the whole path is ignored, "sub" included, and the default folder
    // is used.
    EXPECT_EQ(KLGFileRemoteChannel::create("x", 1, "Elsewhere/sub")->parentdirpath(),
              platform::Sandbox::documents() / "Logs");
    EXPECT_EQ(KLGFileRemoteChannel::create("x", 1, "Library/Logs")->parentdirpath(), platform::Sandbox::logs());
}

TEST_F(ChannelSetUpTest, NameHoldingDotLogKeepsItsEntries) {
    const auto channel = KLGFileRemoteChannel::create("my.logfile", 0, "Documents/out");
    // The name already contains ".log", so no extension is added, unlike "RemoteLogs", which
    // becomes RemoteLogs.log.
    EXPECT_EQ(channel->logFilePath(), platform::Sandbox::documents() / "out" / "my.logfile");
    channel->channelQueue()->addOperation([channel] {
        channel->publish(std::make_shared<KLGLogMessage>("A"));
        channel->flushLogRecords();
        // The second flush finds a file that already has an entry and must add to it, not replace
        // it.
        channel->publish(std::make_shared<KLGLogMessage>("B"));
        channel->flushLogRecords();
    });
    channel->channelQueue()->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(fileText(channel->logFilePath()), "</>A</>B");
}

TEST_F(ChannelSetUpTest, SharedFrontInstallsTheRemoteChannelAsTheOnlyOne) {
    auto delegate = std::make_shared<ScriptedDelegate>();
    const auto shared = Logger::sharedManager();
    // Puts another channel in first, so that finding just one channel afterwards proves the setup
    // replaces the list instead of adding to it.
    shared->setChannels({std::make_shared<RecordingChannel>()});
    auto& front = TRVLogger::sharedLogger();
    EXPECT_EQ(shared->logLevel(), KLGLogLevel::all);
    front.setupFileRemoteChannelWithLogPrefix(",", delegate);

    const auto channel = front.fileRemoteChannel();
    ASSERT_NE(channel, nullptr);
    ASSERT_EQ(shared->channels().size(), 1u);
    EXPECT_EQ(shared->channels()[0], channel);
    EXPECT_EQ(channel->delegate(), delegate);
    EXPECT_EQ(channel->maxfilesize(), 3072);
    EXPECT_EQ(channel->logFilePath(), platform::Sandbox::logs() / "RemoteLogs.log");

    // The percent sign must reach the file unchanged, so the text may not be treated as a format
    // string on the way.
    RemoteInfoLog(std::nullopt, std::nullopt, R"({"event":"e","message":"100%"})");
    Logger::loggingQueue()->sync([] {});
    channel->channelQueue()->waitUntilAllOperationsAreFinished();
    // The shared logger outlives this test; emptying its list keeps later log calls from reaching
    // this channel.
    shared->setChannels({});
    EXPECT_EQ(fileText(platform::Sandbox::logs() / "RemoteLogs.log"), R"(,{"event":"e","message":"100%"})");
}

}  // namespace
