// The fuzz targets: each entry feeds arbitrary bytes to one of the library's
// parsers of outside input and checks nothing but that the parser neither
// crashes nor leaks state into the next run. The libFuzzer build wraps each
// entry in its own executable (FuzzerMain.cpp); the regular test suite
// replays the seed corpus and every kept crash through the same entries.
//
// Thread safety: an entry runs on the calling thread; one entry at a time
// per process (they share a scratch folder).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace trqfuzz {

using Entry = void (*)(const std::uint8_t* data, std::size_t size);

// The URL with which the wallet reopens the merchant app.
void fuzzReturnURL(const std::uint8_t* data, std::size_t size);
// The remote configuration file read at start-up.
void fuzzConfigValidator(const std::uint8_t* data, std::size_t size);
// The card-brand schema file and the brands built from it.
void fuzzCardBrandSchema(const std::uint8_t* data, std::size_t size);
// JSON text through the library's JSON reader and look-ups.
void fuzzJSON(const std::uint8_t* data, std::size_t size);
// URL text through the URL parser, URL and URL components.
void fuzzURL(const std::uint8_t* data, std::size_t size);
// Keyed archives as the stores keep them.
void fuzzKeyedArchive(const std::uint8_t* data, std::size_t size);
// A bundle's string table file.
void fuzzStringsFile(const std::uint8_t* data, std::size_t size);
// Wallet server reply bodies through the reply parsers.
void fuzzWalletReplies(const std::uint8_t* data, std::size_t size);
// Sealed request bodies through the sandbox wallet's envelope opener.
void fuzzSandboxEnvelope(const std::uint8_t* data, std::size_t size);

struct Target {
    // The folder name of the target's corpus and regressions.
    const char* name;
    Entry entry;
};

// Every target, by name.
std::span<const Target> targets();

}  // namespace trqfuzz
