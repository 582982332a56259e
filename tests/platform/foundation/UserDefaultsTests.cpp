/*
 * Exercises a key-value store that keeps its values in a JSON file. Writes go through an instance
 * and are checked by reading them back, by opening a second instance on the same file, or by
 * parsing the file itself. The tests cover typed reads of mismatched values, damaged files, failed
 * writes that are retried, and several threads sharing one instance. The shared standard instance
 * is tied to the sandbox root and must switch files when the root changes.
 */
#include "platform/foundation/UserDefaults.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/Sandbox.h"
#include "tests/support/SandboxFixture.h"
#include "tests/support/TempDirectory.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class UserDefaultsTest : public testsupport::SandboxTest {
protected:
    // The base class is constructed before this member, so sandboxRoot() can be called here. The
    // "prefs" folder is not created by these tests; the first write has to do it.
    fs::path file_ = sandboxRoot() / "prefs" / "test.json";
};

TEST_F(UserDefaultsTest, ValuesSurviveANewInstance) {
    {
        // The inner block destroys this instance before the file is opened again, so the values
        // below can only come from disk.
        platform::UserDefaults defaults(file_);
        defaults.setString("name", "Ann");
        defaults.setBoolean("flag", true);
        // Too large for 32 bits, so a narrower integer anywhere on the way would change it.
        defaults.setInteger("count", -9000000000);
        // The explicit length of 2 keeps the leading NUL, which would otherwise end the string.
        // The byte FF is not valid UTF-8, so these bytes cannot be stored as plain JSON text.
        defaults.setData("blob", platform::toBytes(std::string("\0\xff", 2)));
        defaults.setDataArray("records", {platform::toBytes("one"), platform::toBytes("two")});
        defaults.setObject("dict", json::object({{"a", json::array({1, 2})}}));
        defaults.setString("gone", "x");
        defaults.removeObject("gone");
        defaults.setString("nulled", "x");
        // Storing null reads back as an absent key, just like removing it.
        defaults.setObject("nulled", nullptr);
    }
    platform::UserDefaults reopened(file_);
    EXPECT_EQ(reopened.string("name"), "Ann");
    EXPECT_TRUE(reopened.boolean("flag"));
    EXPECT_EQ(reopened.integer("count"), -9000000000);
    EXPECT_EQ(reopened.data("blob"), platform::toBytes(std::string("\0\xff", 2)));
    EXPECT_EQ(reopened.dataArray("records"),
              (std::vector<platform::Bytes>{platform::toBytes("one"), platform::toBytes("two")}));
    EXPECT_EQ(reopened.object("dict"), json::object({{"a", json::array({1, 2})}}));
    EXPECT_EQ(reopened.object("gone"), std::nullopt);
    EXPECT_EQ(reopened.object("nulled"), std::nullopt);
}

TEST_F(UserDefaultsTest, TypedReadsOfStoredValues) {
    struct Case {
        json stored;
        std::optional<std::string> string;
        bool boolean;
        std::int64_t integer;
        bool isData;
    };
    // Reads do not convert between text and numbers: "text" is false and 0. Numbers are true
    // unless zero, and fractions are cut toward zero, so -2.9 gives -2. 1e300 does not fit in 64
    // bits and reads as 0, yet it is still true. Binary data is an object whose "$data" member
    // holds base64: "YWI=" decodes to "ab", while "Y" is incomplete and gives no data.
    const Case cases[] = {
        {json("text"), "text", false, 0, false},
        {json(true), {}, true, 1, false},
        {json(false), {}, false, 0, false},
        {json(7), {}, true, 7, false},
        {json(0), {}, false, 0, false},
        {json(-2.9), {}, true, -2, false},
        {json(1e300), {}, true, 0, false},
        {json::array({1}), {}, false, 0, false},
        {json::object({{"$data", "YWI="}}), {}, false, 0, true},
        {json::object({{"$data", "Y"}}), {}, false, 0, false},
    };
    platform::UserDefaults defaults(file_);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.dump());
        // The same key is overwritten in each round, so a value left over from the previous type
        // would show up in the reads.
        defaults.setObject("k", c.stored);
        EXPECT_EQ(defaults.string("k"), c.string);
        EXPECT_EQ(defaults.boolean("k"), c.boolean);
        EXPECT_EQ(defaults.integer("k"), c.integer);
        EXPECT_EQ(defaults.data("k").has_value(), c.isData);
        // Any stored array answers with a list, even when no element is data; [1] then gives an
        // empty one.
        EXPECT_EQ(defaults.dataArray("k").has_value(), c.stored.is_array());
    }
    EXPECT_FALSE(defaults.boolean("absent"));
    EXPECT_EQ(defaults.integer("absent"), 0);
    // Elements that are not data are skipped, and the rest of the list is still returned.
    defaults.setObject("mixed", json::array({json::object({{"$data", "YWI="}}), "not data", 3}));
    EXPECT_EQ(defaults.dataArray("mixed"), std::vector<platform::Bytes>{platform::toBytes("ab")});
}

TEST_F(UserDefaultsTest, DamagedFileReadsEmptyAndIsReplacedByTheNextWrite) {
    // The four contents are an object cut short, valid JSON that is not an object, bytes that are
    // not UTF-8, and an empty file. Each is written before the instance is made, so that it is
    // what the instance loads.
    for (const char* damage : {"{\"name\": \"Ann\"", "[\"name\"]", "\xff\xfe", ""}) {
        SCOPED_TRACE(damage);
        ASSERT_TRUE(platform::writeFileAtomically(file_, damage));
        platform::UserDefaults defaults(file_);
        EXPECT_EQ(defaults.object("name"), std::nullopt);
        defaults.setString("name", "Bo");
        auto bytes = platform::readFile(file_);
        ASSERT_TRUE(bytes);
        // Comparing the whole object shows that nothing of the damaged content was merged into the
        // new file.
        EXPECT_EQ(platform::json::parseObject(platform::toString(*bytes)), json::object({{"name", "Bo"}}));
    }
}

TEST_F(UserDefaultsTest, FailedWriteIsKeptAndRetriedBySynchronize) {
    // "blocker" is created as a plain file, so the folder needed for test.json cannot be made and
    // the write fails.
    fs::path blocked = sandboxRoot() / "blocker" / "test.json";
    ASSERT_TRUE(platform::writeFileAtomically(sandboxRoot() / "blocker", "a file where the folder should be"));
    platform::UserDefaults defaults(blocked);
    defaults.setString("name", "Ann");
    // The failed write is not reported by the setter. The value stays readable in memory, and
    // synchronize() is where the failure shows.
    EXPECT_EQ(defaults.string("name"), "Ann");
    EXPECT_FALSE(defaults.synchronize());

    ASSERT_TRUE(platform::removeFile(sandboxRoot() / "blocker"));
    // With the obstacle gone, the retry creates the folder and writes the pending value without a
    // new set call.
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(platform::UserDefaults(blocked).string("name"), "Ann");
}

TEST_F(UserDefaultsTest, StandardFollowsTheSandboxRoot) {
    // The reference stays valid when the root changes: it is the same object, which later takes
    // its values from another file.
    platform::UserDefaults& standard = platform::UserDefaults::standard();
    standard.setString("who", "first root");
    EXPECT_EQ(standard.file(), sandboxRoot() / "Library" / "Preferences" / "standard.json");
    // A separate instance reads the value from disk, so the write has already reached the file
    // without a synchronize() call.
    EXPECT_EQ(platform::UserDefaults(standard.file()).string("who"), "first root");

    testsupport::TempDirectory otherRoot;
    platform::Sandbox::setRoot(otherRoot.path());
    EXPECT_EQ(&platform::UserDefaults::standard(), &standard);
    // The value from the first root must not show under the new one, so the values held in memory
    // have to be replaced when the root changes.
    EXPECT_EQ(platform::UserDefaults::standard().string("who"), std::nullopt);
    platform::UserDefaults::standard().setString("who", "second root");

    // Going back also shows that "second root" was written to the other folder and did not
    // overwrite this file.
    platform::Sandbox::setRoot(sandboxRoot());
    EXPECT_EQ(platform::UserDefaults::standard().string("who"), "first root");
}

TEST_F(UserDefaultsTest, ConcurrentWritersLoseNothing) {
    constexpr int kThreads = 8;
    constexpr int kKeysPerThread = 10;
    {
        platform::UserDefaults defaults(file_);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // The index is captured by value because the loop goes on changing it while the thread
            // runs. The store is captured by reference and shared by all the threads.
            threads.emplace_back([&defaults, t] {
                for (int k = 0; k < kKeysPerThread; ++k) {
                    std::string key = std::to_string(t) + "-" + std::to_string(k);
                    defaults.setInteger(key, k);
                    EXPECT_EQ(defaults.integer(key), k);
                }
            });
        }
        // The joins must finish before the block ends, since the threads use the store by
        // reference and destroying a joinable std::thread ends the process.
        for (auto& thread : threads) {
            thread.join();
        }
        EXPECT_TRUE(defaults.synchronize());
    }
    platform::UserDefaults reopened(file_);
    for (int t = 0; t < kThreads; ++t) {
        for (int k = 0; k < kKeysPerThread; ++k) {
            ASSERT_EQ(reopened.integer(std::to_string(t) + "-" + std::to_string(k)), k);
        }
    }
    // A missing key reads as 0, so the loop above could not notice the loss of a key such as
    // "3-0", whose value is 0. Counting the entries in the file, 8 times 10, closes that gap.
    EXPECT_EQ(platform::json::parseObject(platform::toString(*platform::readFile(file_)))->size(),
              static_cast<std::size_t>(kThreads * kKeysPerThread));
}

}  // namespace
