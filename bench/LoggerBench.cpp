// Remote-log events on their way to the log file: through the logger (the
// semaphore, the serial logging queue, the channel's queue and the file
// channel's prefixed appends) against the same lines written with plain
// buffered appends. Each iteration writes kEvents events and ends when they
// are all in the file; main() prints the ratio of the two.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "TRVCore/Logger/KLGLoggerImpl/KLGFileRemoteChannel.h"
#include "TRVCore/Logger/KLGLoggerImpl/Logger.h"
#include "TRVCore/Logger/RemoteLog.h"
#include "bench/RatioReporter.h"
#include "platform/foundation/Sandbox.h"

namespace {

constexpr int kEvents = 20000;

// Events shaped as the SDK writes them, one compact JSON object each.
const std::vector<std::string>& events() {
    static const std::vector<std::string> shared = [] {
        std::vector<std::string> list;
        for (int i = 0; i < kEvents; ++i) {
            list.push_back(
                R"({"event":"deviceCall.ios.serviceRequest","level":"INFO","message":"feature=signin,)"
                R"(checkoutId=)" +
                std::to_string(100000 + i) +
                R"(,preferredLanguage=en-US,uuid=6F9619FF-8B86-D011-B42D-00C04FC964FF","timestamp":"1700000000"})");
        }
        return list;
    }();
    return shared;
}

class NoUploads : public KLGRemoteChannelDelegate {
public:
    nlohmann::json requestHeaders() override { return nullptr; }
    std::optional<platform::URL> requestURL() override { return std::nullopt; }
    void didFinishRemoteLogging() override {}
    void didReceiveErrorInRemoteLoggig(const platform::Error&) override {}
    bool shouldSyncLogWithServer() override { return false; }
};

std::filesystem::path benchRoot() {
    static const std::filesystem::path root = [] {
        auto path = std::filesystem::temp_directory_path() / ("logger-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        platform::Sandbox::setRoot(path);
        return path;
    }();
    return root;
}

void BM_PlainBufferedAppends(benchmark::State& state) {
    const auto path = benchRoot() / "plain.log";
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "ab");
        if (file == nullptr) {
            state.SkipWithError("cannot open the plain log file");
            return;
        }
        for (const auto& event : events()) {
            std::fputs(",", file);
            std::fwrite(event.data(), 1, event.size(), file);
        }
        std::fclose(file);
        state.PauseTiming();
        std::filesystem::remove(path);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_PlainBufferedAppends)->Unit(benchmark::kMillisecond)->UseRealTime();

// As the SDK logs: RemoteInfoLog() through the shared logger, whose only
// channel is the remote file channel.
void BM_LoggerToRemoteLogFile(benchmark::State& state) {
    benchRoot();
    auto delegate = std::make_shared<NoUploads>();
    // A cap far above one iteration's bytes, so no upload starts.
    auto channel = KLGFileRemoteChannel::create("BenchLogs", 1 << 20, "Library/Logs");
    channel->setDelegate(delegate);
    channel->setLogPrefix(",");
    const auto logger = Logger::sharedManager();
    logger->setLevel(KLGLogLevel::all);
    logger->setChannels({channel});
    for (auto _ : state) {
        for (const auto& event : events()) {
            RemoteInfoLog(std::nullopt, std::nullopt, event);
        }
        Logger::loggingQueue()->sync([] {});
        channel->channelQueue()->waitUntilAllOperationsAreFinished();
        state.PauseTiming();
        std::filesystem::remove(channel->logFilePath());
        state.ResumeTiming();
    }
    logger->setChannels({});
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_LoggerToRemoteLogFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (const auto ratio = reporter.ratio("BM_LoggerToRemoteLogFile", "BM_PlainBufferedAppends")) {
        std::printf("logger / plain buffered appends: %.2fx (%d events per run)\n", *ratio, kEvents);
    }
    std::filesystem::remove_all(benchRoot());
    return 0;
}
