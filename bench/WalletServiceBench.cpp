// One sealed sign-in through TRQRPDServices end to end against a loopback
// HTTPS wallet (body sealed in its envelope, certificate pinning from the
// resource bundle, fresh service manager and TLS connection, reply parsed
// into its reply object, request and response events written to the remote
// log, network-activity notifications), against the bare pinned request: the
// same POST through a pinned TRVServiceManager with a plain body and no
// parsing. Both run in the same process against the same server; main()
// prints the ratio.
//
// GCC 12 at -O2 reports a bogus memcmp bound inside std::set<Bytes>
// insertion (a known false positive of -Wstringop-overread).
#pragma GCC diagnostic ignored "-Wstringop-overread"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/RPD/Constants/TRQRPDServiceConstants.h"
#include "TRQMerchant/RPD/RPDService/SignIn/TRQRPDSignInWalletRequest.h"
#include "TRQMerchant/RPD/RPDService/SignIn/TRQRPDSignInWalletResponse.h"
#include "TRQMerchant/RPD/RPDService/TRQRPDServices.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRVCore/EnvironmentConfigurations/TRVEnvironmentConfiguration.h"
#include "TRVCore/Logger/KLGLoggerImpl/KLGFileRemoteChannel.h"
#include "TRVCore/Logger/KLGLoggerImpl/Logger.h"
#include "TRVCore/Logger/TRVLogger.h"
#include "TRVCore/ServiceInfrastructure/Managers/TRVServiceManager.h"
#include "bench/RatioReporter.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Sandbox.h"
#include "platform/security/Certificate.h"
#include "platform/security/ServerTrust.h"
#include "platform/security/testing/TrustAnchorsForTesting.h"
#include "sandbox/HttpsServer.h"
#include "sandbox/PKI.h"

namespace {

const std::string kReply = R"({"walletId": "101", "secureToken": "t-0123456789abcdef"})";

// The wallet on loopback, a bundle copy that points at it and pins its root
// CA, a scratch sandbox with the wallet certificate stored, and a merchant
// configuration; made once for the run.
struct Environment {
    sandbox::PKI pki = sandbox::PKI::generate();
    sandbox::HttpsServer server{pki.serverCredentials()};
    std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / ("trq-wallet-service-bench-" + std::to_string(::getpid()));

    Environment() {
        server.post("/" + std::string(kRPDSignInRelativePath),
                    [](const auto&, auto& response) { response.set_content(kReply, "application/json"); });
        platform::TrustAnchorsForTesting::setAdditionalSystemAnchors(
            {platform::Certificate::fromDER(pki.rootCA().der)});

        const auto bundle = scratch / "TRQMerchant.bundle";
        std::filesystem::create_directories(scratch);
        std::filesystem::copy(TRQ_BENCH_BUNDLE_DIR, bundle, std::filesystem::copy_options::recursive);
        auto info = nlohmann::json::parse(std::ifstream(bundle / "Info.json"));
        info["SDKConfig"]["FENDRELWALLETHOST"] = "127.0.0.1:" + std::to_string(server.port());
        std::ofstream(bundle / "Info.json", std::ios::trunc) << info.dump(2);
        platform::writeFileAtomically(bundle / "TRQRPDResources.bundle" / "L1K.cer", pki.rootCA().der);
        platform::Bundle::setLibraryBundle(platform::Bundle::atPath(bundle));
        TRVEnvironmentConfiguration::sharedInstance().setFrameworkBundle(platform::Bundle::libraryBundle());

        platform::Sandbox::setRoot(scratch / "root");
        const auto certificate = platform::Sandbox::library() / "zbk" /
                                 *TRVEnvironmentConfiguration::sharedInstance().environment() /
                                 *TRVEnvironmentConfiguration::sharedInstance().zbkCryptoCertificate();
        std::filesystem::create_directories(certificate.parent_path());
        platform::writeFileAtomically(certificate, pki.walletEncryption().der);

        auto configuration = std::make_shared<TRQConfiguration>();
        configuration->setLocale(platform::Locale("en_US"));
        configuration->setMerchantName("Merchant");
        TRQMerchantSDKContext::context().setConfiguration(configuration);
    }
    ~Environment() {
        server.stop();
        std::error_code ec;
        std::filesystem::remove_all(scratch, ec);
    }
};

Environment& environment() {
    static Environment instance;
    return instance;
}

// Waits for one call's single callback.
class Completion {
public:
    void done(bool succeeded) {
        std::lock_guard lock(mutex_);
        finished_ = true;
        succeeded_ = succeeded;
        changed_.notify_one();
    }
    bool wait() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return finished_; });
        return succeeded_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool finished_ = false;
    bool succeeded_ = false;
};

class PlainSignIn : public TRVServiceRequest {
public:
    std::string relativeURL() const override { return kRPDSignInRelativePath; }
    nlohmann::json dictionaryRepresentation() const override {
        return {{"merchantName", "Merchant"}, {"walletId", "101"}, {"preferredLanguage", "en-US"}};
    }
    bool isSecure() const override { return false; }
    std::map<std::string, std::string> requestHeaders() const override {
        return {{"Content-Type", "application/json"}, {"locale", "en-US"}};
    }
};

void BM_BarePinnedPOST(benchmark::State& state) {
    Environment& env = environment();
    const std::set<platform::Bytes> pins{env.pki.rootCA().der};
    for (auto _ : state) {
        auto configuration = std::make_shared<TRVServiceConfiguration>();
        configuration->baseURL = env.server.baseURL();
        configuration->securityPolicy =
            TRVSecurityPolicy::policyWithPinningMode(TRVSSLPinningMode::TRVSSLPinningModeCertificate, pins);
        auto manager = std::make_shared<TRVServiceManager>(configuration);
        manager->setServiceRequest(std::make_shared<PlainSignIn>());
        Completion completion;
        manager->performOperation(
            5, TRVCRUDOption::Post,
            [&](const std::shared_ptr<TRVServiceResponse>& response) {
                completion.done(response->body() != nullptr && response->body()->size() == kReply.size());
            },
            [&](const TRVServiceError&) { completion.done(false); });
        if (!completion.wait()) {
            state.SkipWithError("the bare request failed");
            break;
        }
    }
}
BENCHMARK(BM_BarePinnedPOST)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SealedSignInThroughServices(benchmark::State& state) {
    environment();
    TRQRPDServices services;
    for (auto _ : state) {
        auto request = TRQRPDSignInWalletRequest::initWithDictionary(
            {{"merchantName", "Merchant"}, {"walletId", "101"}, {"preferredLanguage", "en-US"}});
        Completion completion;
        services.signIn(
            request,
            [&](std::shared_ptr<const TRQRPDSignInWalletResponse> reply) {
                completion.done(reply && reply->secureToken == "t-0123456789abcdef");
            },
            [&](const TRVServiceError&) { completion.done(false); });
        if (!completion.wait()) {
            state.SkipWithError("the sealed sign-in failed");
            break;
        }
    }
}
BENCHMARK(BM_SealedSignInThroughServices)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    environment();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The last events are still being written: let them land before the
    // process's statics go.
    Logger::loggingQueue()->sync([] {});
    if (auto channel = TRVLogger::sharedLogger().fileRemoteChannel()) {
        channel->channelQueue()->waitUntilAllOperationsAreFinished();
    }
    if (const auto ratio = reporter.ratio("BM_SealedSignInThroughServices", "BM_BarePinnedPOST")) {
        std::printf("sealed sign-in through TRQRPDServices / bare pinned request: %.2fx\n", *ratio);
    }
    return 0;
}
