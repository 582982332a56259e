/*
 * Runs the SDK's remote logging from end to end against a loopback host. An event logged through
 * TRQRPDLogger is formatted, appended to a buffer file by way of the logging queue, and uploaded
 * by the file remote channel when crash records exist; a delivered batch that holds the last crash
 * then clears those records. The logger and the environment configuration are process-wide, so the
 * fixture points them at a fresh sandbox and resets shared settings afterwards. The usual order is
 * to log, settle the queues, wait for the upload, and then inspect the file or the received body.
 */
#include "TRQMerchant/RPD/Utilities/TRQRPDLogger.h"

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "TRQMerchant/RPD/Utilities/DeviceUtils.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCrashReporter.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDExceptionManager.h"
#include "TRVCore/EnvironmentConfigurations/TRVEnvironmentConfiguration.h"
#include "TRVCore/Logger/KLGLoggerImpl/Logger.h"
#include "TRVCore/Logger/TRVLogger.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UUID.h"
#include "platform/security/Certificate.h"
#include "platform/security/ServerTrust.h"
#include "platform/security/testing/TrustAnchorsForTesting.h"
#include "sandbox/ContentHost.h"
#include "tests/support/RunLoopHelpers.h"
#include "tests/support/SandboxFixture.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/TestPKI.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kVersion = "7.3.1";

const char* eventName(TRQRPDLoggerEvent event) { return TRQRPDLoggerEventValue.at(static_cast<std::size_t>(event)); }

// The SDK's logger writing into a fresh sandbox, with the content host on
// loopback as the upload address.
class RemoteLoggerTest : public testsupport::SandboxTest {
protected:
    RemoteLoggerTest() {
        // A value inherited from the shell or an earlier test would suppress the writes these
        // tests look for.
        unsetenv(kLogSyncLogEnvironmentKey);
        // The host presents credentials from the test PKI, whose root has to be a known anchor
        // before the channel's TLS connection can be accepted.
        platform::TrustAnchorsForTesting::setAdditionalSystemAnchors(
            {platform::Certificate::fromDER(testsupport::testPKI().rootCA().der)});
        // The stream is a temporary that closes at the end of this statement, so the JSON is on
        // disk before the bundle is handed over below.
        std::ofstream(bundle_.path() / "Info.json")
            << nlohmann::json{{"SDKConfig", {{"FENDRELHOST", host.hostAndPort()}, {"CHECKOUTSDK_VERSION", kVersion}}}};
        TRVEnvironmentConfiguration::sharedInstance().setFrameworkBundle(platform::Bundle::atPath(bundle_.path()));
        // The channel was made in the sandbox of the first use: make it again here.
        TRVLogger::sharedLogger().setupFileRemoteChannelWithLogPrefix(kLogPrefix, logger);
        // Fetched after the setup call, which replaces the channel; a pointer taken earlier would
        // refer to the old one.
        channel = TRVLogger::sharedLogger().fileRemoteChannel();
    }

    ~RemoteLoggerTest() override {
        // An upload still under way has to finish while host exists, because members are destroyed
        // after this body.
        testsupport::waitOnMain([this] { return !channel->isSyncing(); }, 10s);
        // The logger is shared by the whole process, so a flag left set would leak into the next
        // test.
        logger->setIsLoggingCrash(false);
        unsetenv(kLogSyncLogEnvironmentKey);
        TRVEnvironmentConfiguration::sharedInstance().setFrameworkBundle(platform::Bundle::libraryBundle());
        platform::TrustAnchorsForTesting::setAdditionalSystemAnchors({});
    }

    void settle() {
        // Order matters: the empty block waits behind the events already on the logging queue, and
        // draining the channel's queue afterwards also covers the operations those events added.
        Logger::loggingQueue()->sync([] {});
        channel->channelQueue()->waitUntilAllOperationsAreFinished();
    }

    // Drives the main queue until `count` uploads have reached the host and
    // the channel has finished with the last one.
    bool waitForUploads(std::size_t count) {
        return testsupport::waitOnMain([&] { return host.remoteLogUploads().size() >= count && !channel->isSyncing(); },
                                       10s);
    }

    std::filesystem::path logFile() const { return platform::Sandbox::logs() / "RemoteLogs.log"; }

    // The buffered entries as the body step parses them; fails when the
    // buffer is not "," + event, repeated.
    nlohmann::json bufferedEntries() const {
        const auto bytes = platform::readFile(logFile());
        // No file means nothing was written and counts as zero entries, while text that does not
        // parse gives null, which fails an is_array check.
        if (!bytes) {
            return nlohmann::json::array();
        }
        const std::string text(bytes->begin(), bytes->end());
        EXPECT_EQ(text.rfind(",{", 0), 0u) << text;
        // Dropping the first comma and adding brackets turns ,{a},{b} into [{a},{b}], which has
        // the form of a JSON array.
        return platform::json::parse("[" + text.substr(1) + "]").value_or(nullptr);
    }

    nlohmann::json upload(std::size_t index) const {
        // at() throws when that upload has not arrived, so waitForUploads has to succeed first.
        return platform::json::parseObject(host.remoteLogUploads().at(index)).value_or(nullptr);
    }

    static void storeCrash(const std::string& name) {
        TRQRPDCrashReporter::sharedReporter().addCrashHistoryException(
            TRQRPDCrashRecord(name, "reason of " + name, {{"where", name}}));
    }

    sandbox::ContentHost host{testsupport::testPKI().serverCredentials(),
                              sandbox::ContentHost::defaultFixturesFolder()};
    std::shared_ptr<TRQRPDLogger> logger = TRQRPDLogger::sharedLogger();
    std::shared_ptr<KLGFileRemoteChannel> channel;

private:
    testsupport::TempDirectory bundle_;
};

TEST_F(RemoteLoggerTest, EveryKindIsOneEventBehindThePrefix) {
    const std::vector<TRQRPDLoggerEvent> kinds = {
        TRQRPDLoggerEvent::serviceResponse, TRQRPDLoggerEvent::serviceRequest,
        TRQRPDLoggerEvent::serviceFailure,  TRQRPDLoggerEvent::sdkInitialization,
        TRQRPDLoggerEvent::lastCrash,       TRQRPDLoggerEvent::internationalization,
        TRQRPDLoggerEvent::deviceInfo,
    };
    // Both bounds are cut to whole seconds like the stamp: logging at 100.9 gives a lower bound of
    // 100 and a stamp of 100, which still passes.
    const auto before = static_cast<long long>(platform::Date::now().timeIntervalSince1970());
    for (const auto kind : kinds) {
        TRQRPDLogger::logInformation({{"feature", "signIn"}}, kind);
    }
    settle();
    const auto after = static_cast<long long>(platform::Date::now().timeIntervalSince1970());

    const auto entries = bufferedEntries();
    ASSERT_TRUE(entries.is_array());
    ASSERT_EQ(entries.size(), kinds.size());
    const std::string uuid = DeviceUtils::identifierForVendor();
    ASSERT_TRUE(platform::UUID::fromString(uuid));
    EXPECT_EQ(platform::UUID::fromString(uuid)->uuidString(), uuid);  // upper case
    for (std::size_t index = 0; index < kinds.size(); ++index) {
        SCOPED_TRACE(index);
        const auto& entry = entries[index];
        EXPECT_EQ(entry.size(), 4u);
        EXPECT_EQ(entry.at(kLogLevel), "INFO");
        EXPECT_EQ(entry.at(kLogEvent), eventName(kinds[index]));
        EXPECT_EQ(entry.at(kLogMessage), "feature=signIn,uuid=" + uuid);
        const std::string stamp = entry.at(kLogTimestamp).get<std::string>();
        ASSERT_FALSE(stamp.empty());
        EXPECT_EQ(stamp.find_first_not_of("0123456789"), std::string::npos) << stamp;
        EXPECT_GE(std::stoll(stamp), before);
        EXPECT_LE(std::stoll(stamp), after);
    }
    // No crash records: nothing asks for an upload.
    EXPECT_FALSE(channel->isSyncing());
}

TEST_F(RemoteLoggerTest, MessageIsThePairsThenTheDevicesIdentifier) {
    const std::string uuid = "uuid=" + DeviceUtils::identifierForVendor();
    struct Case {
        nlohmann::json information;
        std::string message;
    };
    // nlohmann::json sorts object keys, so count comes before enabled however they are listed.
    // Values are printed as JSON, except that plain strings lose their quotes; an empty object
    // leaves the identifier alone, with no leading comma.
    const std::vector<Case> cases = {
        {nlohmann::json::object(), uuid},
        {{{"feature", "otp"}}, "feature=otp," + uuid},
        {{{"count", 2}, {"enabled", true}}, "count=2,enabled=true," + uuid},
        {{{"nested", {{"a", "b"}}}}, R"(nested={"a":"b"},)" + uuid},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TRQRPDLogger::formatLogInfo(c.information), c.message) << c.information;
    }
}

TEST_F(RemoteLoggerTest, NoDictionaryOrSyncLogWritesNothing) {
    // A null dictionary is dropped whole, although an empty object still formats to the
    // identifier.
    TRQRPDLogger::logInformation(nullptr, TRQRPDLoggerEvent::serviceRequest);
    // The variable silences logging even with the value 0, and the final 1 makes setenv overwrite.
    setenv(kLogSyncLogEnvironmentKey, "0", 1);
    for (int kind = 0; kind < 7; ++kind) {
        TRQRPDLogger::logInformation({{"feature", "signIn"}}, static_cast<TRQRPDLoggerEvent>(kind));
    }
    // With a record stored, the sync would normally have something to write, so the missing file
    // shows that the variable silences this path too.
    storeCrash("Ignored");
    TRQRPDExceptionManager::sharedManager()->syncLastCrashInformation();
    settle();
    EXPECT_FALSE(std::filesystem::exists(logFile()));
}

TEST_F(RemoteLoggerTest, DelegateNamesTheContentHostAndShapesTheBody) {
    EXPECT_EQ(logger->requestURL().value().absoluteString(), host.baseURL() + "/logging/remotelog");
    EXPECT_TRUE(logger->requestHeaders().is_null());

    // The body step has a side effect as well: it sets isLoggingCrash when the batch holds a
    // lastCrash event. This batch has none, so the flag stays false.
    const auto body = logger->requestBodyForLog(R"(,{"event":"a","n":"1"},{"event":"b"})");
    EXPECT_EQ(body, (nlohmann::json{{"appVersion", kVersion},
                                    {"source", "WALLET"},
                                    {"logs", {{{"event", "a"}, {"n", "1"}}, {{"event", "b"}}}}}));
    EXPECT_FALSE(logger->isLoggingCrash());

    // An empty or unparsable buffer still gives a body, just without the logs key.
    EXPECT_EQ(logger->requestBodyForLog(""), (nlohmann::json{{"appVersion", kVersion}, {"source", "WALLET"}}));
    EXPECT_FALSE(logger->requestBodyForLog(",{broken").contains("logs"));

    logger->requestBodyForLog(R"(,{"event":"deviceCall.ios.lastCrash"})");
    EXPECT_TRUE(logger->isLoggingCrash());
    // A failed upload clears the flag, so a later delivery of other events is not taken for the
    // crash's.
    logger->didReceiveErrorInRemoteLoggig(*platform::makeError("test", 1, "failed"));
    EXPECT_FALSE(logger->isLoggingCrash());
}

TEST_F(RemoteLoggerTest, WithoutRecordsNothingIsSentAndNoUploadIsAsked) {
    EXPECT_FALSE(logger->shouldSyncLogWithServer());
    TRQRPDExceptionManager::sharedManager()->syncLastCrashInformation();
    settle();
    EXPECT_FALSE(std::filesystem::exists(logFile()));
}

TEST_F(RemoteLoggerTest, TheLastCrashIsUploadedAtOnceAndItsRecordsGoAfterDelivery) {
    storeCrash("EarlierCrash");
    storeCrash("LastCrash");
    EXPECT_TRUE(logger->shouldSyncLogWithServer());

    // Just the newest record becomes an event, and since records exist the channel is asked to
    // upload at once.
    TRQRPDExceptionManager::sharedManager()->syncLastCrashInformation();
    settle();
    ASSERT_TRUE(waitForUploads(1));

    const auto body = upload(0);
    EXPECT_EQ(body.at("appVersion"), kVersion);
    EXPECT_EQ(body.at("source"), "WALLET");
    ASSERT_EQ(body.at("logs").size(), 1u);
    const auto& entry = body.at("logs")[0];
    EXPECT_EQ(entry.at("event"), "deviceCall.ios.lastCrash");
    const std::string message = entry.at("message");
    EXPECT_NE(message.find("exceptionInfo=LastCrash: reason of LastCrash"), std::string::npos) << message;
    EXPECT_NE(message.find(R"("where":"LastCrash")"), std::string::npos) << message;
    EXPECT_EQ(message.find("EarlierCrash"), std::string::npos) << message;

    const auto request = host.server().lastRequest().value();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/logging/remotelog");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("Accept"), "application/json");

    // Every record goes with the delivered batch, the unsent earlier one too.
    EXPECT_FALSE(TRQRPDExceptionManager::sharedManager()->hasCrashHistory());
    EXPECT_FALSE(logger->isLoggingCrash());
}

TEST_F(RemoteLoggerTest, ALongStackIsShortenedSoTheLastCrashStillFitsTheBuffer) {
    // A real stack is far longer than the buffer's 3072-byte entries allow.
    std::vector<std::string> stack;
    // Each frame takes 67 or 68 bytes, so sixty come to 4070, past the limit even before
    // separators.
    for (int frame = 0; frame < 60; ++frame) {
        stack.push_back(std::to_string(frame) + "   TRQMerchant_tests   0x00007f3a5c2b1e4d _ZN7example5frameEv + 77");
    }
    TRQRPDCrashReporter::sharedReporter().addCrashHistoryException(
        TRQRPDCrashReporter::recordForException({"BigCrash", "deep", {{"step", 1}}, stack}, {"hook frame"}));

    TRQRPDExceptionManager::sharedManager()->syncLastCrashInformation();
    settle();
    ASSERT_TRUE(waitForUploads(1));
    const nlohmann::json entry = upload(0).at("logs").at(0);
    EXPECT_EQ(entry.at("event"), "deviceCall.ios.lastCrash");
    const std::string message = entry.at("message");
    EXPECT_NE(message.find("exceptionInfo=BigCrash: deep"), std::string::npos) << message;
    // The innermost frames are the ones kept.
    EXPECT_NE(message.find("0   TRQMerchant_tests"), std::string::npos) << message;
    EXPECT_FALSE(TRQRPDExceptionManager::sharedManager()->hasCrashHistory());
}

TEST_F(RemoteLoggerTest, RecordsStayAfterAFailedUploadAndGoWithTheNextDelivery) {
    storeCrash("Crash");
    // The host still counts a request it answers with 500, so waiting for one upload works here.
    host.setRemoteLogStatus(500);
    TRQRPDExceptionManager::sharedManager()->syncLastCrashInformation();
    settle();
    ASSERT_TRUE(waitForUploads(1));
    // Records go after a successful answer, not after sending, so a failed upload can be retried.
    EXPECT_TRUE(TRQRPDExceptionManager::sharedManager()->hasCrashHistory());
    EXPECT_FALSE(logger->isLoggingCrash());

    // The next event asks for another upload, which sends the kept batch.
    host.setRemoteLogStatus(200);
    TRQRPDLogger::logInformation({{"feature", "pairing"}}, TRQRPDLoggerEvent::serviceRequest);
    settle();
    ASSERT_TRUE(waitForUploads(2));
    // The crash event was buffered before the pairing event and was not dropped by the failure, so
    // it leads the second batch.
    EXPECT_EQ(upload(1).at("logs")[0].at("event"), "deviceCall.ios.lastCrash");
    EXPECT_FALSE(TRQRPDExceptionManager::sharedManager()->hasCrashHistory());
}

TEST_F(RemoteLoggerTest, ADeliveredBatchWithoutTheLastCrashKeepsTheRecords) {
    // The record makes the logger ask for an upload, but the batch carries a plain service event.
    // Removing records on any success would lose a crash that was never reported.
    storeCrash("Crash");
    TRQRPDLogger::logInformation({{"feature", "signIn"}}, TRQRPDLoggerEvent::serviceRequest);
    settle();
    ASSERT_TRUE(waitForUploads(1));
    EXPECT_EQ(upload(0).at("logs")[0].at("event"), "deviceCall.ios.serviceRequest");
    EXPECT_TRUE(TRQRPDExceptionManager::sharedManager()->hasCrashHistory());
}

TEST(DeviceUtilsTest, DeviceInfoHasItsFiveStringsAndTheIdentifierLasts) {
    const auto info = DeviceUtils::deviceInfo();
    for (const char* key : {kDeviceInfoName, kDeviceInfoModel, kDeviceInfoLocalizedModel, kDeviceInfoSystemName,
                            kDeviceInfoSystemVersion}) {
        ASSERT_TRUE(info.contains(key)) << key;
        EXPECT_TRUE(info.at(key).is_string()) << key;
    }
    EXPECT_EQ(info.size(), 5u);
    EXPECT_EQ(info.at(kDeviceInfoSystemName), "Linux");
}

class VendorIdentifierTest : public testsupport::SandboxTest {};

TEST_F(VendorIdentifierTest, IdentifierIsKeptPerSandbox) {
    const std::string first = DeviceUtils::identifierForVendor();
    EXPECT_EQ(DeviceUtils::identifierForVendor(), first);
    {
        testsupport::TempDirectory other;
        // Moving the root shows that the identifier is stored there: an empty sandbox gets a new
        // one, and going back finds the first again.
        platform::Sandbox::setRoot(other.path());
        EXPECT_NE(DeviceUtils::identifierForVendor(), first);
        // Done inside the block, while other still exists, so the root does not point to a
        // directory that is gone.
        platform::Sandbox::setRoot(sandboxRoot());
    }
    // Read back from the sandbox, as after a restart.
    EXPECT_EQ(DeviceUtils::identifierForVendor(), first);
}

}  // namespace

// Events queued just before the process exits are still written on the
// logging queue while static objects are destroyed: nothing the channel
// reaches then (its delegate, the crash records, the masking patterns, the
// clock) may already be gone.
TEST(RemoteLoggerExitTest, TheProcessExitsCleanlyWhileQueuedEventsAreWritten) {
    // The threadsafe style starts the test program anew for the child instead of continuing from a
    // plain fork, which would carry over locks but not the threads that hold them.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testsupport::TempDirectory root;
    // std::exit destroys static objects but not this frame's locals, while the loop's events may
    // still be queued. A crash during that teardown ends the child with a signal, which fails the
    // exit code check.
    EXPECT_EXIT(
        {
            platform::Sandbox::setRoot(root.path());
            TRQRPDLogger::configureLogger();
            for (int i = 0; i < 3000; ++i) {
                TRQRPDLogger::logInformation({{"feature", "signin"}, {"user", "jo***@example.com"}},
                                             TRQRPDLoggerEvent::serviceRequest);
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
