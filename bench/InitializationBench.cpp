// Initialization from the call to state 2 against the sandbox content host on
// loopback, with a cold cache (nothing downloaded before: both files fetched)
// and a warm one (the ETags unchanged: only the HEADs go out), beside the two
// conditional downloads of a start-up timed alone, so the library's own share
// of a start-up shows.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/Initialization/TRQMerchantInitializer.h"
#include "TRQMerchant/TRQMerchant.h"
#include "TRVCore/EnvironmentConfigurations/TRVEnvironmentConfiguration.h"
#include "TRVCore/ServiceInfrastructure/Managers/TRVFileManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/net/Reachability.h"
#include "platform/security/Certificate.h"
#include "platform/security/ServerTrust.h"
#include "platform/security/testing/TrustAnchorsForTesting.h"
#include "sandbox/ContentHost.h"
#include "sandbox/PKI.h"

namespace {

using namespace std::chrono_literals;

// The sandbox, the bundle pointing at it and a scratch folder for sandbox
// roots, made once for the whole run.
struct Environment {
    // The steps depend on each other: the host must be up before hostAndPort() can go into
    // Info.json, and Info.json must be rewritten before the bundle is handed to the library and to
    // TRVEnvironmentConfiguration.
    Environment() {
        const auto pki = sandbox::PKI::generate();
        host = std::make_unique<sandbox::ContentHost>(pki.serverCredentials(),
                                                      sandbox::ContentHost::defaultFixturesFolder());
        // The host's credentials and this root come from the same generated PKI, so the root has
        // to be registered for the loopback host's certificate to chain to a known anchor.
        platform::TrustAnchorsForTesting::setAdditionalSystemAnchors(
            {platform::Certificate::fromDER(pki.rootCA().der)});
        platform::FixedReachability::install(platform::NetworkStatus::reachableViaWiFi);
        // The process id keeps two runs at the same time out of each other's folders.
        scratch = std::filesystem::temp_directory_path() / ("trq-init-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(scratch);
        const auto bundle = scratch / "TRQMerchant.bundle";
        // The bundle is copied because its Info.json is rewritten below, and the build's own
        // bundle must stay as it is.
        std::filesystem::copy(TRQ_BENCH_BUNDLE_DIR, bundle, std::filesystem::copy_options::recursive);
        nlohmann::json info = nlohmann::json::parse(std::ifstream(bundle / "Info.json"));
        info["SDKConfig"]["FENDRELHOST"] = host->hostAndPort();
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before the bundle is opened.
        std::ofstream(bundle / "Info.json", std::ios::trunc) << info.dump();
        platform::Bundle::setLibraryBundle(platform::Bundle::atPath(bundle));
        TRVEnvironmentConfiguration::sharedInstance().setFrameworkBundle(platform::Bundle::libraryBundle());
    }
    ~Environment() {
        // With an error_code a failed removal is ignored; the throwing overload could end the
        // program from inside a destructor.
        std::error_code ec;
        std::filesystem::remove_all(scratch, ec);
    }

    // A new, empty sandbox root: nothing cached.
    void freshRoot() { platform::Sandbox::setRoot(scratch / ("root-" + std::to_string(++roots))); }

    std::unique_ptr<sandbox::ContentHost> host;
    std::filesystem::path scratch;
    // Incremented before use, so the first root is root-1. It runs on across benchmarks, so no two
    // calls of freshRoot() share a folder.
    int roots = 0;
};

// Built on the first call, which each benchmark makes before its timed loop, and destroyed at
// exit, when the scratch folder goes.
Environment& environment() {
    static Environment instance;
    return instance;
}

std::shared_ptr<TRQConfiguration> configuration() {
    auto configuration = std::make_shared<TRQConfiguration>();
    configuration->setMerchantName("Bench Merchant");
    configuration->setLocale(platform::Locale("en_US"));
    return configuration;
}

// One start-up, driven on this thread's main loop until its final state.
std::int64_t initializeOnce() {
    // Zero means no final state yet. State 1 is passed over as an interim report, and a status
    // without the key reads as 0, so in both cases the wait goes on.
    std::int64_t finalState = 0;
    TRQMerchant::initializeSDKWithConfiguration(configuration(),
                                                [&](const nlohmann::json& status, std::optional<platform::Error>) {
                                                    const auto state = status.value(kInitializeStateKey, 0);
                                                    if (state != 1) {
                                                        finalState = state;
                                                    }
                                                });
    // After 10 s without a final state this returns 0, which the callers treat as a failure
    // because it is not 2.
    platform::RunLoop::main().runUntil([&] { return finalState != 0; }, 10s);
    return finalState;
}

// The schema download runs beside the configuration's; let it land outside
// the timed part so it does not spill into the next iteration.
void settle() {
    const auto schema = platform::Sandbox::documents() / "default-card-schema.json";
    platform::RunLoop::main().runUntil([&] { return std::filesystem::exists(schema); }, 5s);
    // The condition is never true, so the loop turns for the full 20 ms and callbacks still queued
    // after the file appeared get to run.
    platform::RunLoop::main().runUntil([] { return false; }, 20ms);
}

void BM_InitializeToState2(benchmark::State& state, bool warm) {
    auto& env = environment();
    env.freshRoot();
    // A cold run skips the warm-up through the short circuit. A warm run fills this one root, and
    // all its iterations then reuse it.
    if (warm && initializeOnce() != 2) {
        state.SkipWithError("the warm-up start-up did not reach state 2");
        return;
    }
    settle();
    for (auto _ : state) {
        if (!warm) {
            state.PauseTiming();
            // Switching to an empty root is preparation, so its cost is kept off the clock.
            env.freshRoot();
            state.ResumeTiming();
        }
        if (initializeOnce() != 2) {
            // SkipWithError() only marks the run as failed; the function still has to leave the
            // loop itself.
            state.SkipWithError("a start-up did not reach state 2");
            return;
        }
        state.PauseTiming();
        settle();
        state.ResumeTiming();
    }
}

// One conditional download of `relativePath` into Documents/`fileName`.
bool downloadOnce(const std::string& relativePath, const char* fileName) {
    const auto host = TRVEnvironmentConfiguration::sharedInstance().fendrelHost().value_or("");
    // The mutex, the condition variable and the result are shared with the callbacks, so a reply
    // that comes after the 10 s timeout still finds them alive.
    auto done = std::make_shared<std::pair<std::mutex, std::condition_variable>>();
    // 0 is pending, 1 success and 2 failure.
    auto result = std::make_shared<int>(0);
    TRVFileManager::fileWithURL(
        platform::URL::fromString(host + "/" + relativePath),
        platform::URL::fileURL(platform::Sandbox::documents() / fileName), std::nullopt,
        [done, result](bool) {
            std::lock_guard lock(done->first);
            *result = 1;
            done->second.notify_all();
        },
        [done, result](const platform::Error&) {
            std::lock_guard lock(done->first);
            *result = 2;
            done->second.notify_all();
        });
    // Unlike initializeOnce(), this blocks the thread without turning the main loop, so the
    // callbacks must arrive on another thread.
    std::unique_lock lock(done->first);
    // The predicate also covers a reply that came before the wait began. A timeout leaves 0, so it
    // returns false just as a failure does.
    done->second.wait_for(lock, 10s, [&] { return *result != 0; });
    return *result == 1;
}

void BM_Download(benchmark::State& state, bool configurationFile, bool warm) {
    // This comes first because the path below and downloadOnce() read TRVEnvironmentConfiguration,
    // which gets its bundle in the Environment constructor.
    auto& env = environment();
    env.freshRoot();
    const std::string path = configurationFile
                                 ? "fendrel-switch/mobilecheckout/ios/" +
                                       TRVEnvironmentConfiguration::sharedInstance().checkoutSDKVersion().value_or("") +
                                       "/environments_config.json"
                                 : kCardBrandJSONRelativePath;
    const char* file = configurationFile ? kConfigFileName : "default-card-schema.json";
    // The warm-up leaves the file in Documents of the current root, which the warm iterations
    // keep; cold ones move to an empty root each time.
    if (warm && !downloadOnce(path, file)) {
        state.SkipWithError("the warm-up download failed");
        return;
    }
    for (auto _ : state) {
        if (!warm) {
            state.PauseTiming();
            env.freshRoot();
            state.ResumeTiming();
        }
        if (!downloadOnce(path, file)) {
            state.SkipWithError("a download failed");
            return;
        }
    }
}

// Real time is used because much of a start-up is spent waiting for the host and other threads,
// which this thread's CPU time would leave out.
BENCHMARK_CAPTURE(BM_InitializeToState2, cold, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_InitializeToState2, warm, true)->Unit(benchmark::kMillisecond)->UseRealTime();
// The two flags are configurationFile and then warm, so true, false is the configuration file with
// an empty root.
BENCHMARK_CAPTURE(BM_Download, configuration_cold, true, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Download, configuration_warm, true, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Download, schema_cold, false, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Download, schema_warm, false, true)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
