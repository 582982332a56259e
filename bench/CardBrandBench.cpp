// The work the card form does per keystroke: detect the brand of the number
// typed so far and format it for display, with the sandbox card-brand schema.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TRQMerchant/RPD/Utilities/TRQRPDCardBrandProvider.h"

namespace {

const TRQRPDCardBrandProvider& sandboxProvider() {
    static const TRQRPDCardBrandProvider provider = [] {
        std::ifstream file(std::filesystem::path(TRQ_SANDBOX_FIXTURES_DIR) /
                           "content/fendrel-switch/mobilecheckout/common/default-card-schema.json");
        std::stringstream text;
        text << file.rdbuf();
        auto schema = nlohmann::json::parse(text.str(), nullptr, false);
        if (schema.is_discarded() || !schema.contains("global")) {
            throw std::runtime_error("the sandbox card-brand schema is missing");
        }
        return TRQRPDCardBrandProvider(schema["global"]);
    }();
    return provider;
}

// Numbers as the field holds them, grouped as typed, of several brands and
// none (a none has to try every pattern as well).
const std::vector<std::string> kTypedNumbers{
    "4111 1111 1111 1111", "3782 822463 10005",   "6221 2600 0000 0000", "5105 1051 0510 5100",
    "3528 0000 0000 0007", "1234 5678 9012 3456", "6011 1111 1111 1117", "9000 0000 0000 0000",
};

void BM_DetectAndFormatOneKeystroke(benchmark::State& state) {
    const auto& provider = sandboxProvider();
    std::size_t next = 0;
    for (auto _ : state) {
        const std::string& typed = kTypedNumbers[next];
        next = (next + 1) % kTypedNumbers.size();
        auto brand = provider.getCardBrandDetailFromCardNumber(typed);
        std::string shown = brand ? brand->formatCardNumberForBrand(typed) : typed;
        benchmark::DoNotOptimize(shown);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DetectAndFormatOneKeystroke);

// Typing a whole number digit by digit: one detection and one format per
// digit; the time per item is the time per keystroke.
void BM_TypeAWholeNumber(benchmark::State& state) {
    const auto& provider = sandboxProvider();
    const std::string digits = "6221260000000000";
    for (auto _ : state) {
        std::string typed;
        for (char digit : digits) {
            typed.push_back(digit);
            auto brand = provider.getCardBrandDetailFromCardNumber(typed);
            std::string shown = brand ? brand->formatCardNumberForBrand(typed) : typed;
            benchmark::DoNotOptimize(shown);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(digits.size()));
}
BENCHMARK(BM_TypeAWholeNumber);

}  // namespace

BENCHMARK_MAIN();
