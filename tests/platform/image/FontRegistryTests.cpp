/*
 * Exercises a font registry through a fixture that hands each test its own registry and temporary
 * directory. Tests write small files of plain text, register them under names, then read back
 * names, paths and bytes. A registration returns an empty value on success and an error otherwise,
 * so EXPECT_FALSE around such a call means that it worked.
 */
#include "platform/image/FontRegistry.h"

#include <fstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TempDirectory.h"

namespace {

using platform::FontRegistry;
using platform::FontRegistryErrorCode;

class FontRegistryTest : public ::testing::Test {
protected:
    // The stream is a temporary, destroyed at the end of its statement, so the bytes are flushed
    // and the file is closed before the path is returned and registered.
    std::filesystem::path writeFont(const std::string& name, const std::string& bytes) {
        auto path = dir_.path() / (name + ".ttf");
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    testsupport::TempDirectory dir_;
    FontRegistry registry_;
};

TEST_F(FontRegistryTest, RecordsRegisteredFontsInOrder) {
    const auto bold = writeFont("Bold", "bold-bytes");
    const auto light = writeFont("Light", "light-bytes");
    EXPECT_FALSE(registry_.registerFontFromFile("Quillon-Bold", bold));
    EXPECT_FALSE(registry_.registerFontFromFile("Quillon-Light", light));
    // This font comes as bytes, with no file behind it. It still takes its place in the list of
    // names, but has no path to report.
    EXPECT_FALSE(registry_.registerFont("Inline", platform::toBytes("inline")));

    EXPECT_EQ(registry_.registeredFontNames(), (std::vector<std::string>{"Quillon-Bold", "Quillon-Light", "Inline"}));
    EXPECT_EQ(registry_.fileForFont("Quillon-Light"), light);
    EXPECT_EQ(registry_.dataForFont("Quillon-Bold"), platform::toBytes("bold-bytes"));
    EXPECT_EQ(registry_.fileForFont("Inline"), std::nullopt);
    EXPECT_FALSE(registry_.isRegistered("Quillon-Medium"));
    EXPECT_EQ(registry_.dataForFont("Quillon-Medium"), std::nullopt);
}

TEST_F(FontRegistryTest, ANameRegistersOnceAndTheFirstRegistrationStays) {
    const auto first = writeFont("First", "first");
    const auto second = writeFont("Second", "second");
    ASSERT_FALSE(registry_.registerFontFromFile("Quillon-Bold", first));
    auto error = registry_.registerFontFromFile("Quillon-Bold", second);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), platform::kFontRegistryErrorDomain);
    EXPECT_EQ(error->code(), static_cast<std::int64_t>(FontRegistryErrorCode::AlreadyRegistered));
    // The refused call changed nothing: the path is still the first one and the name is listed
    // once.
    EXPECT_EQ(registry_.fileForFont("Quillon-Bold"), first);
    EXPECT_EQ(registry_.registeredFontNames().size(), 1u);

    EXPECT_TRUE(registry_.unregisterFont("Quillon-Bold"));
    EXPECT_FALSE(registry_.unregisterFont("Quillon-Bold"));
    EXPECT_TRUE(registry_.registeredFontNames().empty());
    // The same call was refused above. It succeeds now because unregistering freed the name.
    EXPECT_FALSE(registry_.registerFontFromFile("Quillon-Bold", second));
    EXPECT_EQ(registry_.fileForFont("Quillon-Bold"), second);
}

TEST_F(FontRegistryTest, RefusesMissingEmptyAndUnnamedFonts) {
    // The first three cases have a valid name and a bad source: no file, a folder, a file of zero
    // bytes. The last has a readable file, so its empty name alone explains the refusal.
    const struct {
        std::string name;
        std::filesystem::path file;
        FontRegistryErrorCode code;
    } cases[] = {
        {"Missing", dir_.path() / "missing.ttf", FontRegistryErrorCode::FileUnreadable},
        {"Folder", dir_.path(), FontRegistryErrorCode::FileUnreadable},
        {"Empty", writeFont("Empty", ""), FontRegistryErrorCode::FileUnreadable},
        {"", writeFont("Unnamed", "bytes"), FontRegistryErrorCode::InvalidName},
    };
    for (const auto& c : cases) {
        auto error = registry_.registerFontFromFile(c.name, c.file);
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->code(), static_cast<std::int64_t>(c.code)) << c.name;
    }
    EXPECT_TRUE(registry_.registeredFontNames().empty());
}

TEST_F(FontRegistryTest, ConcurrentRegistrationsOfOneNameLetExactlyOneIn) {
    const auto file = writeFont("Shared", "shared");
    std::atomic<int> successes{0};
    std::vector<std::thread> threads;
    // The threads capture the locals by reference, which holds because they are joined before the
    // test returns.
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            // An empty result means this thread's registration got in. The others are expected to
            // receive an error and leave the counter alone.
            if (!registry_.registerFontFromFile("Quillon-Medium", file)) {
                ++successes;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(registry_.registeredFontNames(), std::vector<std::string>{"Quillon-Medium"});
}

}  // namespace
