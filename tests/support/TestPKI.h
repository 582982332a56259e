// The test PKI: one generated root CA, intermediate, localhost server
// certificate and unrelated certificate per test process, and bundle folders
// holding pinned certificates.
#pragma once

#include "sandbox/PKI.h"
#include "tests/support/TempDirectory.h"

#include <filesystem>
#include <string_view>

namespace testsupport {

// Made at first use (thread-safe), then shared by every test in the process.
const sandbox::PKI& testPKI();

// A fresh temporary folder of pinned certificates, "<name>.cer" files holding
// DER, as the library's bundle keeps them. Removed with the object.
class PinnedBundle {
public:
    PinnedBundle() = default;
    // Starts as a copy of the folder `bundle`, e.g. resourceBundlePath().
    explicit PinnedBundle(const std::filesystem::path& bundle);

    PinnedBundle(const PinnedBundle&) = delete;
    PinnedBundle& operator=(const PinnedBundle&) = delete;

    // Writes "<path()>/<name>.cer"; a file of that name is replaced.
    PinnedBundle& pin(std::string_view name, const sandbox::IssuedCertificate& certificate);

    const std::filesystem::path& path() const { return directory_.path(); }

private:
    TempDirectory directory_;
};

}  // namespace testsupport
