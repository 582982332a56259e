// A test fixture whose every test runs with a fresh, empty sandbox root, so
// user defaults, caches and stored files never leak between tests. The
// standard user defaults follow the new root; the previous root is put back
// when the test ends.
#pragma once

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/TempDirectory.h"

namespace testsupport {

class SandboxTest : public ::testing::Test {
protected:
    SandboxTest();
    ~SandboxTest() override;

    const std::filesystem::path& sandboxRoot() const { return root_.path(); }

private:
    std::filesystem::path previousRoot_;
    TempDirectory root_;
};

}  // namespace testsupport
