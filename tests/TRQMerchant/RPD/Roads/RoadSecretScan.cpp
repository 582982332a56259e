/*
 * Records what a road writes while it runs and afterwards turns it into labelled texts, next to
 * the list of secrets that must not occur in them. The recorder hooks into process-wide singletons
 * (logger, notification center, analytics switch), so it has to exist before the road starts and
 * undoes those hooks when destroyed. Log messages and analytics events collect in memory, upload
 * bodies arrive through a server handler, and files are read from disk only at the end. Gathering
 * starts with a flush, because logging reaches its channels asynchronously.
 */
#include "tests/TRQMerchant/RPD/Roads/RoadSecretScan.h"

#include <chrono>
#include <thread>

#include "TRQMerchant/RPD/Security/TRQBiometricRouter.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDLogger.h"
#include "TRVCore/Analytics/TRVAnalyticsManager.h"
#include "TRVCore/EnvironmentConfigurations/TRVEnvironmentConfiguration.h"
#include "TRVCore/Logger/KLGLoggerImpl/Logger.h"
#include "TRVCore/Logger/TRVLogger.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileUtils.h"
#include "platform/security/KeychainItem.h"
#include "sandbox/ContentHost.h"
#include "tests/TRVCore/Logger/RecordingChannel.h"

namespace trqtest {

namespace {

// JSON, as the remote log's entries must be for an upload to carry them.
constexpr const char* kFlushMessage = R"({"roadScan":"flush"})";

// A file that can't be read gives an empty string, so callers see no difference between it and an
// empty file.
std::string fileContent(const std::filesystem::path& file) {
    const auto bytes = platform::readFile(file);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

std::filesystem::path keychainFolder(const std::filesystem::path& sandboxRoot) {
    return sandboxRoot / "Library" / "Keychains";
}

// Parsing runs with exceptions off: malformed text becomes a discarded value, which is not an
// object, and so ends as nullopt just like a valid array or number would.
std::optional<nlohmann::json> keychainItem(const std::string& content) {
    auto item = nlohmann::json::parse(content, nullptr, false);
    return item.is_object() ? std::optional(std::move(item)) : std::nullopt;
}

// An item without a class reads as -1 instead of making value() throw.
bool isKeyItem(const nlohmann::json& item) {
    return item.value("class", std::int64_t{-1}) == static_cast<std::int64_t>(platform::KeychainItemClass::key);
}

// The items that hold what must be there: the long-lived token (encrypted)
// and the device's keys.
bool isTokenOrKeyItem(const nlohmann::json& item) {
    return isKeyItem(item) || item.value("service", std::string()) == kBiometricsEncryptedLongLivedTokenKey;
}

// Compares the paths as text, without touching the disk or resolving symlinks. With folder /a/b,
// /a/b/c gives "c" and is within, /a/x gives "../x" and is not; the folder itself gives "." and
// counts as within. An empty result means no relative path exists, for instance between an
// absolute and a relative one.
bool isWithin(const std::filesystem::path& path, const std::filesystem::path& folder) {
    const auto relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

RoadWriteRecorder::RoadWriteRecorder()
    : channel_(std::make_shared<RecordingChannel>()),
      analyticsWasEnabled_(TRVAnalyticsManager::sharedManager().enableAnalytics()) {
    // The library's own channel first, so this one joins it instead of being
    // replaced by it; made again, as at start-up, so its file lies in this
    // road's sandbox.
    TRQRPDLogger::configureLogger();
    TRVLogger::sharedLogger().setupFileRemoteChannelWithLogPrefix(kLogPrefix, TRQRPDLogger::sharedLogger());
    // setChannels() takes a whole list, so the current channels are copied and this one appended;
    // passing it alone would drop the remote log channel set up just above.
    auto channels = Logger::sharedManager()->channels();
    channels.push_back(channel_);
    Logger::sharedManager()->setChannels(std::move(channels));
    auto& center = platform::NotificationCenter::defaultCenter();
    for (const char* name : {kCoreTrackStateNotification, kCoreTrackActionNotification}) {
        // The callback captures this, so the observers must be removed before the recorder goes
        // away. The lock is there because a notification may be posted on another thread than the
        // one reading the events.
        observers_.push_back(center.addObserver(name, nullptr, nullptr, [this](const platform::Notification& note) {
            std::lock_guard lock(mutex_);
            analyticsEvents_.push_back(note.userInfo);
        }));
    }
    // Switched on only after the observers are in place; the earlier setting was read in the
    // initializer list, before this line changes it.
    TRVAnalyticsManager::sharedManager().setEnableAnalytics(true);
}

RoadWriteRecorder::~RoadWriteRecorder() {
    TRVAnalyticsManager::sharedManager().setEnableAnalytics(analyticsWasEnabled_);
    for (const auto& observer : observers_) {
        platform::NotificationCenter::defaultCenter().removeObserver(observer);
    }
    auto channels = Logger::sharedManager()->channels();
    // Removes just this recorder's channel, by pointer, and leaves the library's channels in the
    // list.
    std::erase(channels, channel_);
    Logger::sharedManager()->setChannels(std::move(channels));
}

void RoadWriteRecorder::receiveRemoteLogsOn(sandbox::HttpsServer& server) {
    // The handler holds its own reference to the shared uploads rather than this, and locks only
    // while storing the body, not while answering.
    server.post(std::string(sandbox::ContentHost::kRemoteLogPath),
                [uploads = uploads_](const sandbox::Request& request, sandbox::Response& response) {
                    {
                        std::lock_guard lock(uploads->mutex);
                        uploads->bodies.push_back(request.body);
                    }
                    response.set_content("{}", "application/json");
                });
    const auto folder = platform::Bundle::libraryBundle()->path();
    const auto infoPath = folder / "Info.json";
    auto info = nlohmann::json::parse(fileContent(infoPath));
    info[kSDKConfig][kFENDRELHOST] = "127.0.0.1:" + std::to_string(server.port());
    platform::writeFileAtomically(infoPath, info.dump(2));
    // The bundle is made from the folder after the file is written, then handed to both the bundle
    // registry and the environment configuration so that they share the same one.
    const auto bundle = platform::Bundle::atPath(folder);
    platform::Bundle::setLibraryBundle(bundle);
    TRVEnvironmentConfiguration::sharedInstance().setFrameworkBundle(bundle);
}

std::vector<std::string> RoadWriteRecorder::remoteLogUploads() const {
    std::lock_guard lock(uploads_->mutex);
    return uploads_->bodies;
}

// Logs a marker message and polls until it is the newest text in the recording channel, checking
// every 5 ms for at most 10 seconds. Running out of time is not reported: the method simply goes
// on. The marker itself stays among the logged messages.
void RoadWriteRecorder::flush() const {
    Logger::sharedManager()->logForLevel(KLGLogLevel::info, std::string("RoadSecretScan"), std::nullopt,
                                         std::string(kFlushMessage));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        const auto texts = channel_->texts();
        if (!texts.empty() && texts.back().find(kFlushMessage) != std::string::npos) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The file channel works on a queue of its own, so the marker's arrival in the recording
    // channel says nothing about the log file; its pending writes are waited for separately.
    if (const auto file = TRVLogger::sharedLogger().fileRemoteChannel()) {
        file->channelQueue()->waitUntilAllOperationsAreFinished();
    }
}

std::vector<std::string> RoadWriteRecorder::logMessages() const { return channel_->texts(); }

std::vector<nlohmann::json> RoadWriteRecorder::analyticsEvents() const {
    std::lock_guard lock(mutex_);
    return analyticsEvents_;
}

std::vector<testsupport::ScannedText> gatherRoadWrites(const std::filesystem::path& sandboxRoot,
                                                       const RoadWriteRecorder& recorder,
                                                       const WalletCallTrace& trace) {
    recorder.flush();
    std::vector<testsupport::ScannedText> writes;
    for (const auto& message : recorder.logMessages()) {
        writes.push_back({"a logged message", message});
    }
    for (const auto& body : recorder.remoteLogUploads()) {
        writes.push_back({"a remote-log upload", body});
    }
    for (const auto& event : recorder.analyticsEvents()) {
        writes.push_back({"an analytics event", event.dump()});
    }
    for (const auto& event : trace.events()) {
        // The event's number indexes the table of names, and at() throws if the table has no entry
        // for it. The text is rendered by the logger's own function, so the scan reads the event
        // in the logger's format.
        writes.push_back(
            {std::string("the remote-log event ") + TRQRPDLoggerEventValue.at(static_cast<std::size_t>(event.event)),
             TRQRPDLogger::eventTextForInformation(event.information, event.event)});
    }
    // The remote log channel keeps the folder of the sandbox it was made in.
    if (const auto channel = TRVLogger::sharedLogger().fileRemoteChannel()) {
        for (const auto& file : {channel->logFilePath(), channel->syncFilePath()}) {
            // Log files inside the sandbox are left to the directory walk below, which keeps them
            // from being listed twice; here only those lying elsewhere are added, if they exist.
            if (!isWithin(file, sandboxRoot) && std::filesystem::exists(file)) {
                writes.push_back({"the remote log file " + file.filename().string(), fileContent(file)});
            }
        }
    }
    // The library bundle a fixture may have put in the sandbox is ours, not
    // the library's.
    const auto bundle = platform::Bundle::libraryBundle()->path();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(sandboxRoot)) {
        if (!entry.is_regular_file() || isWithin(entry.path(), bundle)) {
            continue;
        }
        auto content = fileContent(entry.path());
        if (isWithin(entry.path(), keychainFolder(sandboxRoot))) {
            const auto item = keychainItem(content);
            // Only a parsed token or key item is passed over. A keychain file that is not a JSON
            // object is still scanned, as is an item of another service.
            if (item && isTokenOrKeyItem(*item)) {
                continue;
            }
        }
        // The source is the path relative to the sandbox, such as
        // Library/Preferences/standard.json, so reports don't depend on where the sandbox lies.
        writes.push_back({entry.path().lexically_relative(sandboxRoot).string(), std::move(content)});
    }
    return writes;
}

std::vector<testsupport::KnownSecret> roadSecrets(const sandbox::WalletServer& wallet,
                                                  const std::filesystem::path& sandboxRoot) {
    std::vector<testsupport::KnownSecret> secrets;
    for (const auto& token : wallet.issuedTokens()) {
        // The label shows just the first three characters, while the full token is kept as the
        // value to search for.
        secrets.push_back({testsupport::SecretKind::token, "the wallet's token " + token.substr(0, 3) + "...", token});
    }
    for (const auto& message : wallet.outbox()) {
        secrets.push_back({testsupport::SecretKind::typedSecret, "the passcode the wallet sent", message.code});
    }
    const auto folder = keychainFolder(sandboxRoot);
    // directory_iterator throws on a folder that doesn't exist, and a road that stored nothing in
    // the keychain may not have one.
    if (!std::filesystem::exists(folder)) {
        return secrets;
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const auto item = keychainItem(fileContent(entry.path()));
        // Narrower than the exemption in gatherRoadWrites(): there key items of either half are
        // skipped, here only private ones count as secrets.
        if (!item || !isKeyItem(*item) ||
            item->value("keyClass", std::int64_t{-1}) !=
                static_cast<std::int64_t>(platform::KeychainKeyClass::privateKey)) {
            continue;
        }
        // The item stores the key as base64; the secret is the decoded bytes, held in a string
        // that may contain zero bytes. A key that doesn't decode is left out.
        if (const auto der = platform::base64Decode(item->value("key", std::string()))) {
            secrets.push_back({testsupport::SecretKind::privateKey,
                               "the private key of " + entry.path().filename().string(),
                               std::string(der->begin(), der->end())});
        }
    }
    return secrets;
}

}  // namespace trqtest
