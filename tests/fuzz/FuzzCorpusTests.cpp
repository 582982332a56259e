// Every seed input and every kept crash input of the fuzz targets, replayed
// through the targets' entries with the regular build: an input that once
// crashed a parser keeps failing here until the parser is mended.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fuzz/FuzzTargets.h"

namespace trqfuzz {

// Test names and failure messages show the target's name.
void PrintTo(const Target& target, std::ostream* out) { *out << target.name; }

}  // namespace trqfuzz

namespace {

const std::filesystem::path kFuzzData = TRQ_FUZZ_DATA_DIR;

std::vector<std::filesystem::path> inputsIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> inputs;
    if (std::filesystem::is_directory(folder)) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.is_regular_file() && entry.path().filename().string().front() != '.') {
                inputs.push_back(entry.path());
            }
        }
    }
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

std::vector<std::uint8_t> bytesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A folder under corpus/ or regressions/ whose name matches no target would
// never be replayed.
TEST(FuzzCorpus, EveryFolderBelongsToATarget) {
    std::set<std::string> names;
    for (const trqfuzz::Target& target : trqfuzz::targets()) {
        names.insert(target.name);
    }
    for (const char* kind : {"corpus", "regressions"}) {
        const auto root = kFuzzData / kind;
        if (!std::filesystem::is_directory(root)) {
            continue;
        }
        for (const auto& entry : std::filesystem::directory_iterator(root)) {
            EXPECT_TRUE(names.count(entry.path().filename().string()) == 1) << entry.path() << " names no target";
        }
    }
}

class FuzzTargetReplay : public ::testing::TestWithParam<trqfuzz::Target> {};

TEST_P(FuzzTargetReplay, ReplaysEverySeedAndKeptCrash) {
    const trqfuzz::Target target = GetParam();
    const auto seeds = inputsIn(kFuzzData / "corpus" / target.name);
    ASSERT_FALSE(seeds.empty()) << "no seed inputs for " << target.name;
    auto inputs = seeds;
    const auto kept = inputsIn(kFuzzData / "regressions" / target.name);
    inputs.insert(inputs.end(), kept.begin(), kept.end());
    for (const auto& file : inputs) {
        SCOPED_TRACE(file.string());
        const auto bytes = bytesOf(file);
        // An input that breaks a parser, or a property the entry checks,
        // aborts the test process here.
        target.entry(bytes.data(), bytes.size());
    }
    // Twice over: what one run leaves behind must not change the next.
    for (const auto& file : inputs) {
        const auto bytes = bytesOf(file);
        target.entry(bytes.data(), bytes.size());
    }
}

INSTANTIATE_TEST_SUITE_P(AllTargets, FuzzTargetReplay,
                         ::testing::ValuesIn(trqfuzz::targets().begin(), trqfuzz::targets().end()),
                         [](const ::testing::TestParamInfo<trqfuzz::Target>& target) {
                             return std::string(target.param.name);
                         });

}  // namespace
