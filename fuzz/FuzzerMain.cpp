// The libFuzzer wrapper of one target; the build names it with
// TRQ_FUZZ_TARGET.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz/FuzzTargets.h"

namespace {

trqfuzz::Entry targetEntry() {
    for (const trqfuzz::Target& target : trqfuzz::targets()) {
        if (std::string_view(target.name) == TRQ_FUZZ_TARGET) {
            return target.entry;
        }
    }
    std::fprintf(stderr, "no fuzz target named %s\n", TRQ_FUZZ_TARGET);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const trqfuzz::Entry entry = targetEntry();
    entry(data, size);
    return 0;
}
