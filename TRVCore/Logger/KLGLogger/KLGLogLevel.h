// The logger's levels: unsigned 64-bit values, each the one below it with
// one more bit set. A logger set to `all` lets every value through; any
// other logger level lets through only messages of exactly that value.
#pragma once

#include <cstdint>
#include <limits>

enum class KLGLogLevel : std::uint64_t {
    crash = 1,
    error = 3,
    warning = 7,
    info = 15,
    debug = 31,
    verbose = 63,
    // Every bit set: the level that lets everything through.
    all = std::numeric_limits<std::uint64_t>::max(),
};
