/*
 * Puts the process into a known state for a start-up test and takes it back afterwards. The
 * constructor saves the current library bundle and trust anchors, starts a content host over a
 * copy of the fixtures, and points a copied bundle at that host's address. A test then runs
 * initialization with a status callback from the recorder, pumps the main queue until an end state
 * arrives, and reads the collected reports and the host's request log. The destructor first lets
 * background downloads finish, then resets the shared context and puts the saved globals back, so
 * the order inside it matters.
 */
#include "tests/TRQMerchant/Initialization/StartupFixture.h"

#include <filesystem>
#include <fstream>

#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/Initialization/TRQMerchantInitializer.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCrashReporter.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRVCore/EnvironmentConfigurations/TRVEnvironmentConfiguration.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UncaughtExceptionHandler.h"
#include "platform/net/Reachability.h"
#include "platform/security/ServerTrust.h"
#include "platform/security/testing/TrustAnchorsForTesting.h"
#include "tests/support/RunLoopHelpers.h"
#include "tests/support/TestPKI.h"

namespace trqtest {

// The returned function captures this recorder by pointer, so the recorder has to outlive every
// status call. The report is built before the lock is taken, and the lock covers only the append.
std::function<void(const nlohmann::json&, std::optional<platform::Error>)> StatusRecorder::callback() {
    return [this](const nlohmann::json& status, std::optional<platform::Error> error) {
        StatusReport report;
        // The order of these tests matters: indexing a const JSON object with an absent key is
        // undefined, so contains() has to pass before the value is looked at.
        report.wellFormed = status.is_object() && status.size() == 1 && status.contains(kInitializeStateKey) &&
                            status[kInitializeStateKey].is_number_integer();
        // A malformed status becomes -1, which waitForEnd does not count as an end state.
        report.state = report.wellFormed ? status[kInitializeStateKey].get<std::int64_t>() : -1;
        report.error = std::move(error);
        report.onMain = platform::RunLoop::isMainThread();
        std::lock_guard lock(mutex_);
        reports_->push_back(std::move(report));
    };
}

std::vector<StatusReport> StatusRecorder::reports() const {
    std::lock_guard lock(mutex_);
    return *reports_;
}

// Works on the copy that reports() returns and takes no lock of its own; holding the non-recursive
// mutex here while calling reports() would deadlock.
std::vector<std::int64_t> StatusRecorder::states() const {
    std::vector<std::int64_t> states;
    for (const auto& report : reports()) {
        states.push_back(report.state);
    }
    return states;
}

// Each poll scans the whole list, so an end state that arrived before this call still counts and
// the wait returns true.
bool StatusRecorder::waitForEnd() const {
    return testsupport::waitOnMain(
        [this] {
            for (const auto& report : reports()) {
                if (report.state == 2 || report.state == 3) {
                    return true;
                }
            }
            return false;
        },
        std::chrono::seconds(10));
}

// The previous bundle and anchors are read in the initializer list, before the body replaces
// either; reading them later would save the test's own values.
StartupTest::StartupTest()
    : previousBundle_(platform::Bundle::libraryBundle()),
      previousAnchors_(platform::TrustAnchorsForTesting::additionalSystemAnchors()) {
    std::filesystem::copy(sandbox::ContentHost::defaultFixturesFolder(), served_.path(),
                          std::filesystem::copy_options::recursive);
    // The host has to exist before Info.json is rewritten below, because its address and port go
    // into that file.
    host_ = std::make_unique<sandbox::ContentHost>(testsupport::testPKI().serverCredentials(), served_.path());
    platform::TrustAnchorsForTesting::setAdditionalSystemAnchors(
        {platform::Certificate::fromDER(testsupport::testPKI().rootCA().der)});
    // The sandbox is on loopback: the machine's own connectivity is beside the point.
    platform::FixedReachability::install(platform::NetworkStatus::reachableViaWiFi);

    std::filesystem::copy(testsupport::resourceBundlePath(), bundleCopy_.path(),
                          std::filesystem::copy_options::recursive);
    const auto infoPath = bundleCopy_.path() / "Info.json";
    nlohmann::json info = nlohmann::json::parse(std::ifstream(infoPath));
    info["SDKConfig"]["FENDRELHOST"] = host_->hostAndPort();
    // The temporary stream is flushed and closed at the end of this statement, so the bundle
    // opened next finds the complete file.
    std::ofstream(infoPath, std::ios::trunc) << info.dump(2);
    platform::Bundle::setLibraryBundle(platform::Bundle::atPath(bundleCopy_.path()));
    TRQMerchantInitializer::setExpressStartupServices(services_);
}

StartupTest::~StartupTest() {
    settleSchemaDownload();
    // The locale's texts refresh in the background; let that land too before
    // the sandbox root goes back.
    if (!requestsTo("/fendrel-switch/mobilecheckout/ios/1.0.0/manifest.json").empty()) {
        testsupport::waitOnMain(
            [this] { return !requestsTo("/fendrel-switch/mobilecheckout/ios/1.0.0/default/").empty(); },
            std::chrono::seconds(2));
        // A predicate that is never true turns the wait into a plain 100 ms of main queue time: a
        // logged request does not yet mean that its response has been handled.
        testsupport::waitOnMain([] { return false; }, std::chrono::milliseconds(100));
    }
    // Work still queued on the main queue runs here, while the recorder and the test bundle are
    // still installed.
    testsupport::drainMain();
    TRQMerchantInitializer::setExpressStartupServices(nullptr);
    // The next test starts from a context that never started.
    auto& context = TRQMerchantSDKContext::context();
    context.setCheckout(nullptr);
    context.setConfiguration(nullptr);
    context.setRpdSupportedCountries({});
    context.setSdkInitializationState(TRQSDKInitializationState::NotStarted);
    context.clearCachedLookups();
    platform::Reachability::setFactory({});
    platform::TrustAnchorsForTesting::setAdditionalSystemAnchors(previousAnchors_);
    platform::Bundle::setLibraryBundle(previousBundle_);
    TRVEnvironmentConfiguration::sharedInstance().setFrameworkBundle(previousBundle_);
}

std::shared_ptr<TRQConfiguration> StartupTest::validConfiguration(const char* locale) {
    auto configuration = std::make_shared<TRQConfiguration>();
    configuration->setMerchantName("Merchant");
    configuration->setLocale(platform::Locale(locale));
    return configuration;
}

// Dropping the leading slash is essential, since joining an absolute path would discard the served
// folder: "/a/b.json" becomes "a/b.json" beneath it. An empty urlPath makes substr throw.
std::filesystem::path StartupTest::served(const std::string& urlPath) const {
    return served_.path() / urlPath.substr(1);
}

std::vector<std::string> StartupTest::requestsTo(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const auto& request : host_->server().requests()) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test; an empty prefix matches each request.
        if (request.path.rfind(prefix, 0) == 0) {
            found.push_back(request.method + " " + request.path);
        }
    }
    return found;
}

bool crashCaptureOn() { return platform::getUncaughtExceptionHandler() == &HandleException; }

}  // namespace trqtest

namespace trqtest {

std::set<std::string> StartupTest::knownTexts(const std::string& key) const {
    std::set<std::string> texts;
    for (const auto& path : {testsupport::resourceBundlePath() / "TRQRPDResources.bundle" / "en-US.json",
                             served(sandbox::ContentHost::textPath("1.0.0", "3", "en-US"))}) {
        // Parsing with exceptions off yields a discarded value for an absent or broken file, which
        // fails is_object() and adds nothing to the set.
        const auto json = nlohmann::json::parse(std::ifstream(path), nullptr, false);
        if (json.is_object() && json.contains(key) && json[key].is_string()) {
            texts.insert(json[key].get<std::string>());
        }
    }
    return texts;
}

void StartupTest::settleSchemaDownload() const {
    // Without a request no file will come, and waiting would cost the full three seconds.
    if (requestsTo(kSchemaPath).empty()) {
        return;
    }
    const auto target = platform::Sandbox::documents() / "default-card-schema.json";
    testsupport::waitOnMain([&] { return std::filesystem::exists(target); }, std::chrono::seconds(3));
    // The file can exist before the code that wrote it has finished, so the main queue gets
    // another 50 ms.
    testsupport::waitOnMain([] { return false; }, std::chrono::milliseconds(50));
}

}  // namespace trqtest
