/*
 * Swaps process-wide settings for the length of a test and turns a callback-based service call
 * into a blocking one. The fixture saves the library bundle and the extra trust anchors before it
 * changes them, and its destructor puts them back. Both the library bundle and the shared
 * environment configuration must be pointed at the same copied bundle, or they would disagree
 * about the content host. `perform` hands its callbacks a shared `Outcome`, which carries the
 * result from the callback's thread to the waiting test.
 */
#include "tests/TRVCore/ServiceInfrastructure/ServiceTestSupport.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "TRVCore/EnvironmentConfigurations/TRVEnvironmentConfiguration.h"
#include "TRVCore/NetworkCommunication/TRVNetworkManager.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/security/ServerTrust.h"
#include "platform/security/testing/TrustAnchorsForTesting.h"
#include "tests/support/TestPKI.h"

namespace trvtest {

platform::CertificatePtr testRootCertificate() {
    return platform::Certificate::fromDER(testsupport::testPKI().rootCA().der);
}

ServiceTest::ServiceTest()
    : previousBundle_(platform::Bundle::libraryBundle()),
      previousAnchors_(platform::TrustAnchorsForTesting::additionalSystemAnchors()) {
    // The old anchors were saved in the initializer list, which runs before this call replaces
    // them.
    platform::TrustAnchorsForTesting::setAdditionalSystemAnchors({testRootCertificate()});
}

ServiceTest::~ServiceTest() {
    // This body runs before the members are destroyed, so nothing global still points at the
    // copied bundle when `bundleCopy_` goes.
    platform::Bundle::setLibraryBundle(previousBundle_);
    TRVEnvironmentConfiguration::sharedInstance().setFrameworkBundle(previousBundle_);
    platform::TrustAnchorsForTesting::setAdditionalSystemAnchors(previousAnchors_);
}

void ServiceTest::useContentHost(const std::string& hostAndPort) {
    bundleCopy_ = std::make_unique<testsupport::TempDirectory>();
    std::filesystem::copy(testsupport::resourceBundlePath(), bundleCopy_->path(),
                          std::filesystem::copy_options::recursive);
    const auto infoPath = bundleCopy_->path() / "Info.json";
    nlohmann::json info = nlohmann::json::parse(std::ifstream(infoPath));
    info["SDKConfig"]["FENDRELHOST"] = hostAndPort;
    // The temporary stream is closed at the end of this statement, so the new content is on disk
    // before the bundle is opened from the directory.
    std::ofstream(infoPath, std::ios::trunc) << info.dump(2);
    auto bundle = platform::Bundle::atPath(bundleCopy_->path());
    platform::Bundle::setLibraryBundle(bundle);
    TRVEnvironmentConfiguration::sharedInstance().setFrameworkBundle(bundle);
}

std::optional<CallResult> perform(const std::shared_ptr<TRVServiceManager>& manager, TRVCRUDOption option,
                                  std::chrono::milliseconds timeout) {
    // Shared with both callbacks, so one that arrives after the timeout still has a valid object
    // to write to.
    auto outcome = std::make_shared<Outcome<CallResult>>();
    const auto client = std::dynamic_pointer_cast<TRVNetworkManager>(manager->commsProvider());
    // Must run inside the callback, since it looks at the current queue and at the operations
    // pending at that moment. A provider of another type leaves `onDelegateQueue` false.
    const auto where = [client](CallResult& result) {
        result.onDelegateQueue =
            client && client->operationQueue()->operationCount() > 0 && !platform::DispatchQueue::global()->isCurrent();
        result.onGlobalQueue = platform::DispatchQueue::global()->isCurrent();
    };
    manager->performOperation(
        1, option,
        [outcome, where](const std::shared_ptr<TRVServiceResponse>& response) {
            CallResult result;
            result.response = response;
            where(result);
            outcome->set(std::move(result));
        },
        [outcome, where](const TRVServiceError& error) {
            CallResult result;
            result.error = error;
            where(result);
            outcome->set(std::move(result));
        });
    // Empty when neither callback came within the timeout.
    return outcome->wait(timeout);
}

std::string bodyText(const TRVServiceResponse& response) {
    const platform::Bytes* body = response.body();
    return body ? platform::toString(*body) : std::string();
}

}  // namespace trvtest
