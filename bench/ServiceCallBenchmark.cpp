// One pinned JSON POST through TRVServiceManager against the same POST made
// with bare libcurl on a fresh connection, both to one loopback HTTPS server
// in the same run. Every service call builds its client, session and TLS
// connection anew, as the library does for each wallet operation, so the
// bare request opens a new connection every time too. The run ends with
// the ratio of the two mean times. An unpinned service call runs beside them
// to show what the pinning itself costs.

// GCC 12 at -O2 reports a bogus memcmp bound inside std::set<Bytes> insertion
// (a known false positive of -Wstringop-overread); nothing here reads past a
// vector.
#pragma GCC diagnostic ignored "-Wstringop-overread"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "TRVCore/ServiceInfrastructure/Managers/TRVServiceManager.h"
#include "platform/security/Certificate.h"
#include "platform/security/ServerTrust.h"
#include "platform/security/testing/TrustAnchorsForTesting.h"
#include "sandbox/HttpsServer.h"
#include "sandbox/PKI.h"

namespace {

constexpr const char* kPath = "convergedmobile/mobileclientapi/walletapi/public/v6/3/0/rpd/signin";
const nlohmann::json kBody = {{"userName", "shopper@example.test"}, {"password", "secret"}, {"locale", "en-US"}};
const std::string kReply = R"({"walletId": "101", "secureToken": "t-0123456789abcdef"})";

struct Sandbox {
    sandbox::PKI pki = sandbox::PKI::generate();
    sandbox::HttpsServer server{pki.serverCredentials()};

    Sandbox() {
        server.post("/" + std::string(kPath),
                    [](const auto&, auto& response) { response.set_content(kReply, "application/json"); });
        // Certificate pinning also asks the platform to trust the chain.
        platform::TrustAnchorsForTesting::setAdditionalSystemAnchors(
            {platform::Certificate::fromDER(pki.rootCA().der)});
    }
};

Sandbox& sandboxServer() {
    static Sandbox* instance = new Sandbox();
    return *instance;
}

class JSONRequest : public TRVServiceRequest {
public:
    std::string relativeURL() const override { return kPath; }
    nlohmann::json dictionaryRepresentation() const override { return kBody; }
    bool isSecure() const override { return false; }
    std::map<std::string, std::string> requestHeaders() const override {
        return {{"Content-Type", "application/json"}, {"locale", "en-US"}};
    }
};

// One service call per iteration, each with a new configuration, policy
// and manager, as the wallet client makes them.
void runServiceCalls(benchmark::State& state, bool pinned) {
    Sandbox& sandbox = sandboxServer();
    const std::set<platform::Bytes> pins{sandbox.pki.rootCA().der};
    for (auto _ : state) {
        auto configuration = std::make_shared<TRVServiceConfiguration>();
        configuration->baseURL = sandbox.server.baseURL();
        if (pinned) {
            configuration->securityPolicy =
                TRVSecurityPolicy::policyWithPinningMode(TRVSSLPinningMode::TRVSSLPinningModeCertificate, pins);
        }
        auto manager = std::make_shared<TRVServiceManager>(configuration);
        manager->setServiceRequest(std::make_shared<JSONRequest>());

        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        bool succeeded = false;
        manager->performOperation(
            1, TRVCRUDOption::Post,
            [&](const std::shared_ptr<TRVServiceResponse>& response) {
                std::lock_guard lock(mutex);
                succeeded = response->body() != nullptr && response->body()->size() == kReply.size();
                finished = true;
                done.notify_one();
            },
            [&](const TRVServiceError&) {
                std::lock_guard lock(mutex);
                finished = true;
                done.notify_one();
            });
        std::unique_lock lock(mutex);
        done.wait(lock, [&] { return finished; });
        if (!succeeded) {
            state.SkipWithError("the service call failed");
            break;
        }
    }
}

void BM_ServiceManagerPinnedPOST(benchmark::State& state) { runServiceCalls(state, true); }
void BM_ServiceManagerUnpinnedPOST(benchmark::State& state) { runServiceCalls(state, false); }

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

void BM_BareCurlPOST(benchmark::State& state) {
    Sandbox& sandbox = sandboxServer();
    const std::string url = sandbox.server.baseURL() + "/" + kPath;
    const std::string body = kBody.dump();
    const std::string& ca = sandbox.pki.caPEM();
    for (auto _ : state) {
        CURL* easy = curl_easy_init();
        curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
        headers = curl_slist_append(headers, "locale: en-US");
        std::string reply;
        curl_blob blob{const_cast<char*>(ca.data()), ca.size(), CURL_BLOB_COPY};
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
        curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
        curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
        curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        // The platform's session offers every encoding curl decodes, and the
        // server compresses for it; the bare request asks for the same.
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &reply);
        const CURLcode result = curl_easy_perform(easy);
        curl_slist_free_all(headers);
        curl_easy_cleanup(easy);
        if (result != CURLE_OK || reply.size() != kReply.size()) {
            state.SkipWithError("the bare request failed");
            break;
        }
    }
}

BENCHMARK(BM_ServiceManagerPinnedPOST)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServiceManagerUnpinnedPOST)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareCurlPOST)->UseRealTime()->Unit(benchmark::kMillisecond);

// Prints the console report, then the service call's cost over the bare one.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // The mean over repetitions when there are any, else the one run.
        for (const Run& run : runs) {
            const bool mean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
            if (!run.error_occurred && (mean || run.run_type == Run::RT_Iteration)) {
                times_[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto bare = times_.find("BM_BareCurlPOST");
        if (bare == times_.end() || bare->second <= 0) {
            return;
        }
        for (const char* name : {"BM_ServiceManagerPinnedPOST", "BM_ServiceManagerUnpinnedPOST"}) {
            if (const auto service = times_.find(name); service != times_.end()) {
                std::printf("%s / BM_BareCurlPOST: %.3f%s\n", name, service->second / bare->second,
                            service->first == "BM_ServiceManagerPinnedPOST" ? " (target at most 1.2)" : "");
            }
        }
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
