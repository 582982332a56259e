/*
 * Checks that the folder getters return the expected path below the sandbox root and create that
 * folder with mode 0700, while asking for the root alone creates nothing. The first two tests
 * start from the root the fixture supplies; the last one clears it and steers the default through
 * environment variables. Those variables belong to the whole process, so a small guard object
 * saves each one before the test changes it and puts it back afterwards.
 */
#include "platform/foundation/Sandbox.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/SandboxFixture.h"

namespace {

namespace fs = std::filesystem;

class SandboxFolders : public testsupport::SandboxTest {};

TEST_F(SandboxFolders, EachFolderIsCreatedOwnerOnlyUnderTheRoot) {
    struct Case {
        std::function<fs::path()> folder;
        const char* relative;
    };
    const Case cases[] = {
        {platform::Sandbox::documents, "Documents"},
        {platform::Sandbox::library, "Library"},
        {platform::Sandbox::caches, "Library/Caches"},
        {platform::Sandbox::applicationSupport, "Library/Application Support"},
        {platform::Sandbox::logs, "Library/Logs"},
        {platform::Sandbox::preferences, "Library/Preferences"},
        {platform::Sandbox::tmp, "tmp"},
    };
    EXPECT_EQ(platform::Sandbox::root(), sandboxRoot());
    EXPECT_TRUE(fs::is_empty(sandboxRoot())) << "folders are made only when asked for";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.relative);
        fs::path expected = sandboxRoot() / c.relative;
        EXPECT_EQ(c.folder(), expected);
        ASSERT_TRUE(fs::is_directory(expected));
        struct stat info {};
        ASSERT_EQ(::stat(expected.c_str(), &info), 0);
        // The mask drops the file-type bits of st_mode, so a directory stored as 040700 compares
        // equal to 0700.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
}

TEST_F(SandboxFolders, NestedRootIsCreatedOnDemandAndRootChangesAreCounted) {
    fs::path nested = sandboxRoot() / "host" / "data";
    std::uint64_t before = platform::Sandbox::generation();
    platform::Sandbox::setRoot(nested);
    EXPECT_GT(platform::Sandbox::generation(), before);
    EXPECT_FALSE(fs::exists(nested)) << "root() creates nothing";
    EXPECT_EQ(platform::Sandbox::root(), nested);
    // Neither "host", "data" nor "Library" exists yet, so one call has to create the whole chain
    // of parents.
    EXPECT_EQ(platform::Sandbox::caches(), nested / "Library" / "Caches");
    EXPECT_TRUE(fs::is_directory(nested / "Library" / "Caches"));
}

// The default root follows the XDG rules; environment changes are undone.
class EnvironmentVariable {
public:
    explicit EnvironmentVariable(const char* name) : name_(name) {
        // getenv gives null for an unset variable. saved_ then stays empty, which keeps "was
        // unset" apart from "was set to an empty string" when the destructor restores it.
        if (const char* value = std::getenv(name)) {
            saved_ = value;
        }
    }
    ~EnvironmentVariable() {
        if (saved_) {
            ::setenv(name_, saved_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    void set(const char* value) { ::setenv(name_, value, 1); }

private:
    // Kept as a bare pointer, so the name must outlive the guard; the string literals passed below
    // do.
    const char* name_;
    std::optional<std::string> saved_;
};

TEST_F(SandboxFolders, DefaultRootIsUnderTheUsersDataDirectory) {
    EnvironmentVariable dataHome("XDG_DATA_HOME");
    EnvironmentVariable home("HOME");
    // An empty path drops the fixture's root. The root then follows the environment at each call,
    // because the variables change below without another setRoot().
    platform::Sandbox::setRoot({});
    home.set("/home/shopper");

    dataHome.set("/data/xdg");
    EXPECT_EQ(platform::Sandbox::root(), fs::path("/data/xdg/TRQMerchant"));
    // A relative value is treated like an unset one, so the path is built from HOME instead.
    dataHome.set("relative/ignored");
    EXPECT_EQ(platform::Sandbox::root(), fs::path("/home/shopper/.local/share/TRQMerchant"));
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(platform::Sandbox::root(), fs::path("/home/shopper/.local/share/TRQMerchant"));
}

}  // namespace
