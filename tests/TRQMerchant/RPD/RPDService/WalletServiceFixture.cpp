/*
 * Sets up the loopback surroundings of a wallet call and gathers what the call does. The
 * constructor swaps shared state (merchant configuration, express context, trust anchors, library
 * bundle) and feeds notifications and logger events into the trace; the destructor first cuts
 * those feeds, then stops the server and restores the configuration and wallet it had saved. In
 * between, scripted routes answer the requests, and the callbacks handed out end in record, which
 * fills the outcome and the trace. Each of these two has its own mutex, and record takes the
 * outcome's before the trace's.
 */
#include "tests/TRQMerchant/RPD/RPDService/WalletServiceFixture.h"

#include <filesystem>
#include <fstream>

#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/RPD/Constants/TRQRPDServiceConstants.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/Model/TRQRPDWalletServerEndPoints.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/ActivityIndicator/TRQActivityIndicatorConstants.h"
#include "TRVCore/EnvironmentConfigurations/TRVEnvironmentConfiguration.h"
#include "TRVCore/Internationalization/TRVLocaleProvider.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/security/Certificate.h"
#include "platform/security/ServerTrust.h"
#include "platform/security/testing/TrustAnchorsForTesting.h"
#include "tests/TRQMerchant/RPD/RPDService/WalletBundle.h"
#include "tests/support/RunLoopHelpers.h"
#include "tests/support/TestPKI.h"

namespace trqtest {

void WalletCallTrace::add(std::string entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
}

// The event's numeric value indexes the table, so the table has to follow the order of the
// enumerators: value 1 is traced as "request". A value of 3 or more, or a negative one turned huge
// by the cast, becomes "other event". Name and details are added under one lock, so both lists
// keep the same order of events.
void WalletCallTrace::addEvent(TRQRPDLoggerEvent event, const nlohmann::json& information) {
    static constexpr const char* names[] = {"response", "request", "failure event"};
    const auto index = static_cast<std::size_t>(event);
    std::lock_guard lock(mutex_);
    entries_.push_back(index < std::size(names) ? names[index] : "other event");
    events_.push_back({event, information});
}

// Hands out a copy, so a caller can walk it while other threads go on adding.
std::vector<std::string> WalletCallTrace::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

std::vector<WalletCallTrace::LogEvent> WalletCallTrace::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

bool WalletCallTrace::waitForEntries(std::size_t count, std::chrono::milliseconds timeout) const {
    // The predicate goes through entries(), which takes the lock for itself; holding mutex_ here
    // would deadlock.
    const bool reached = testsupport::waitOnMain([&] { return entries().size() >= count; }, timeout);
    // This condition never holds, so the wait runs its full 100 ms. The result was taken before
    // it, so an entry that comes only now does not turn a timeout into true.
    testsupport::waitOnMain([] { return false; }, std::chrono::milliseconds(100));
    return reached;
}

// The initializers save the configuration and the wallet before the body replaces them. The server
// is declared ahead of the private members, so it already exists when the body asks for its port.
WalletServiceFixture::WalletServiceFixture()
    : previousConfiguration_(TRQMerchantSDKContext::context().configuration()),
      previousExpressWallet_(TRQRPDServiceContext::context().wallet()) {
    // The texts the client's errors carry.
    platform::writeFileAtomically(
        platform::Sandbox::applicationSupport() / "Localization" / "en-US" / "en-US.json",
        platform::json::dump(nlohmann::json{{"sdk_err_internal_failure", kWalletInternalFailureText},
                                            {"trv_err_network_not_reachable", kWalletOfflineText}}));
    TRQMerchantSDKContext::context().setLocaleProvider(std::make_shared<TRVLocaleProvider>());

    auto configuration = std::make_shared<TRQConfiguration>();
    configuration->setLocale(platform::Locale("en_US"));
    configuration->setMerchantName("Merchant");
    TRQMerchantSDKContext::context().setConfiguration(configuration);
    TRQRPDServiceContext::clearContext();
    TRQRPDServiceContext::resetWallet();

    // Trust and pinning are set apart from each other, so a test can pin another certificate with
    // pinOnly while the root CA stays trusted.
    platform::TrustAnchorsForTesting::setAdditionalSystemAnchors(
        {platform::Certificate::fromDER(testsupport::testPKI().rootCA().der)});
    pinOnly(testsupport::testPKI().rootCA().der);
    // Comes after pinOnly, so the bundle object installed here is created with the pinned file
    // already in place.
    setWalletHost("127.0.0.1:" + std::to_string(server.port()));

    // The wallet encryption certificate, where the bundle's environment and
    // certificate name put it.
    const auto certificate = platform::Sandbox::library() / "zbk" / "sandbox" / "zbk-sandbox.cer";
    std::filesystem::create_directories(certificate.parent_path());
    platform::writeFileAtomically(certificate, testsupport::testPKI().walletEncryption().der);

    auto& center = platform::NotificationCenter::defaultCenter();
    observers_.push_back(center.addObserver(
        kTRQNetworkCommunicationNotification, nullptr, nullptr, [this](const platform::Notification& note) {
            // A notification without the key yields an empty string and is traced as "activity ",
            // so it still shows up as an unexpected entry.
            const auto value = note.userInfo.value(kTRQNetworkCommunicationNotificationKey, std::string());
            trace.add(value == kTRQNetworkCommunicationStart  ? "start"
                      : value == kTRQNetworkCommunicationStop ? "stop"
                                                              : "activity " + value);
        }));
    for (const char* name :
         {kTRQRPDServiceAccountLocked, kTRQRPDServiceAccountSuspended, kRPDWalletNotFoundErrorReasonCode}) {
        observers_.push_back(center.addObserver(name, nullptr, nullptr, [this](const platform::Notification& note) {
            trace.add("account " + note.name + " " + note.userInfo.dump());
        }));
    }
    // The observer belongs to the logger, not to this object, and captures this; the destructor
    // has to take it away.
    TRQRPDLogger::setEventObserverForTesting(
        [this](TRQRPDLoggerEvent event, const nlohmann::json& information) { trace.addEvent(event, information); });
}

// The order matters. Observers go first because they capture this and write to the trace. The main
// queue is drained after the server has stopped and before the configuration changes back, so work
// still queued there runs against the test's own settings and a living fixture. The context is
// cleared before the saved wallet is set, since clearing afterwards would drop the wallet again.
WalletServiceFixture::~WalletServiceFixture() {
    TRQRPDLogger::setEventObserverForTesting(nullptr);
    for (const auto& observer : observers_) {
        platform::NotificationCenter::defaultCenter().removeObserver(observer);
    }
    server.stop();
    testsupport::drainMain();
    TRQMerchantSDKContext::context().setConfiguration(previousConfiguration_);
    TRQRPDServiceContext::clearContext();
    TRQRPDServiceContext::context().setWallet(previousExpressWallet_);
    platform::TrustAnchorsForTesting::setAdditionalSystemAnchors({});
}

void WalletServiceFixture::setWalletHost(const std::string& hostAndPort) {
    walletHost_ = hostAndPort;
    writeInfo();
}

// Edits the Info.json of the bundle installed at the moment, in its own folder, so repeated calls
// change the same copy.
void WalletServiceFixture::writeInfo() {
    testsupport::useBundlePointingAtWalletHost(platform::Bundle::libraryBundle()->path(), walletHost_);
}

// Changes only files; the bundle object installed before stays the same. A missing resource folder
// makes the directory iterator throw.
void WalletServiceFixture::pinOnly(const std::vector<std::uint8_t>& der) {
    const auto resources = platform::Bundle::libraryBundle()->path() / "TRQRPDResources.bundle";
    for (const auto& entry : std::filesystem::directory_iterator(resources)) {
        if (entry.path().extension() == ".cer") {
            std::filesystem::remove(entry.path());
        }
    }
    // Written after the loop, which would otherwise remove it with the other .cer files.
    platform::writeFileAtomically(resources / "L1K.cer", der);
}

void WalletServiceFixture::setWalletEndpoints(const nlohmann::json& urls) {
    TRQRPDServiceContext::context().wallet()->setWalletServerEndPoints(
        TRQRPDWalletServerEndPoints::initWithDictionary(urls));
}

void WalletServiceFixture::answer(const std::string& method, const std::string& path, int status, std::string body,
                                  std::string type) {
    // The handler owns the body and type, as it outlives this call. It is not mutable, so it
    // cannot use them up and gives the same answer to repeated requests.
    server.route(
        method, "/" + path,
        [status, body = std::move(body), type = std::move(type)](const sandbox::Request&, sandbox::Response& response) {
            response.status = status;
            response.set_content(body, type);
        });
}

void WalletServiceFixture::record(const char* entry, std::shared_ptr<const TRQServiceResponse> reply,
                                  std::optional<TRVServiceError> error) {
    // Traced under the outcome's lock: a test that waits for the count or
    // the entry may end the fixture as soon as it sees either.
    std::lock_guard lock(mutex_);
    outcome_.reply = std::move(reply);
    outcome_.error = std::move(error);
    // Stays true once one callback has run on the main thread: a first on main and a second
    // elsewhere leave onMain true and callbacks 2, with the reply and error of the second.
    outcome_.onMain = outcome_.onMain || platform::RunLoop::isMainThread();
    ++outcome_.callbacks;
    trace.add(entry);
}

WalletCallOutcome WalletServiceFixture::outcome() const {
    std::lock_guard lock(mutex_);
    return outcome_;
}

}  // namespace trqtest
