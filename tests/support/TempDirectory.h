// A fresh directory under the system's temporary folder, removed with its
// contents when the object goes away.
#pragma once

#include <filesystem>

namespace testsupport {

class TempDirectory {
public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The resource bundle the build copied beside the test binaries.
std::filesystem::path resourceBundlePath();

}  // namespace testsupport
