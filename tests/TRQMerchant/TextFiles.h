// Where the texts a merchant app reads lie in this tree: the library
// bundle's English file and the files the sandbox content host serves.
#pragma once

#include <filesystem>
#include <string>

#include "platform/foundation/Bytes.h"
#include "platform/foundation/FileUtils.h"
#include "sandbox/ContentHost.h"
#include "tests/support/TempDirectory.h"

namespace trqtest {

inline std::filesystem::path bundleTextFile() {
    return testsupport::resourceBundlePath() / "TRQRPDResources.bundle" / "en-US.json";
}

// The file the sandbox serves for `locale`, as the library downloads it.
inline std::filesystem::path servedTextFile(const std::string& locale) {
    return sandbox::ContentHost::defaultFixturesFolder() /
           sandbox::ContentHost::textPath("1.0.0", "3", locale).substr(1);
}

// A file's bytes as text; empty when it cannot be read.
inline std::string readText(const std::filesystem::path& path) {
    const auto bytes = platform::readFile(path);
    return bytes ? platform::toString(*bytes) : std::string();
}

}  // namespace trqtest
