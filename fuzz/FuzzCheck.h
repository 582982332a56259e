// A property an entry checks on what a parser gave back: when it does not
// hold, the run aborts, so libFuzzer keeps the input and the replaying test
// fails.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace trqfuzz {

inline void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "fuzz property broken: %s\n", what);
        std::abort();
    }
}

}  // namespace trqfuzz
