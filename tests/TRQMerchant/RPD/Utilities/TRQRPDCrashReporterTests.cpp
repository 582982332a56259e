/*
 * Checks that an uncaught exception is stored as a crash record before the handler that was
 * installed earlier is called. Installing and removing the hook, and reading the stored history,
 * are tested in this process. The crash itself ends the process, so it runs in a child, and the
 * parent judges it by the child's error output and by the files left under a root directory both
 * share. The uncaught-exception handler and the shared reporter belong to the whole process, so
 * the first fixture clears them before and after each test.
 */
#include "TRQMerchant/RPD/Utilities/TRQRPDCrashReporter.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "TRQMerchant/RPD/Utilities/TRQRPDExceptionManager.h"
#include "platform/foundation/InternalException.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/SandboxFixture.h"
#include "tests/support/TempDirectory.h"

namespace {

// Empty bodies are enough, because the tests compare only the addresses of these two handlers.
void hostHandler(const platform::ExceptionRecord&) {}
void otherHandler(const platform::ExceptionRecord&) {}

// Each test starts with no handler and leaves what it found.
class CrashReporterTest : public testsupport::SandboxTest {
protected:
    // The handler is saved in the initializer, before the body clears it. The old handler is
    // cleared too, since the shared reporter outlives a test and would otherwise carry a handler
    // from one into the next.
    CrashReporterTest() : saved_(platform::getUncaughtExceptionHandler()) {
        platform::setUncaughtExceptionHandler(nullptr);
        TRQRPDCrashReporter::sharedReporter().setOldHandler(nullptr);
    }
    ~CrashReporterTest() override {
        platform::setUncaughtExceptionHandler(saved_);
        TRQRPDCrashReporter::sharedReporter().setOldHandler(nullptr);
    }

    TRQRPDCrashReporter& reporter = TRQRPDCrashReporter::sharedReporter();

private:
    platform::UncaughtExceptionHandler saved_;
};

TEST_F(CrashReporterTest, StartingTwiceAndStoppingOnceGivesBackTheHostsHandler) {
    platform::setUncaughtExceptionHandler(&hostHandler);
    auto manager = TRQRPDExceptionManager::sharedManager();
    manager->startExceptionHandling();
    manager->startExceptionHandling();
    EXPECT_EQ(platform::getUncaughtExceptionHandler(), &HandleException);
    // The second start found the hook itself installed. Had it recorded the hook as the old
    // handler, the host's handler would be lost and stopping would put the hook back in place.
    EXPECT_EQ(reporter.oldHandler(), &hostHandler);

    manager->stopExceptionHandling();
    EXPECT_EQ(platform::getUncaughtExceptionHandler(), &hostHandler);
    // A second stop must not take the host's handler away.
    manager->stopExceptionHandling();
    EXPECT_EQ(platform::getUncaughtExceptionHandler(), &hostHandler);
}

TEST_F(CrashReporterTest, StopWithoutStartChangesNothing) {
    platform::setUncaughtExceptionHandler(&hostHandler);
    // No old handler is known at this point. Restoring regardless would replace the host's handler
    // with null.
    reporter.stopHandlingUncaughtException();
    EXPECT_EQ(platform::getUncaughtExceptionHandler(), &hostHandler);
}

TEST_F(CrashReporterTest, StopLeavesAHandlerInstalledOverTheHook) {
    platform::setUncaughtExceptionHandler(&hostHandler);
    reporter.startHandlingUncaughtException();
    // Someone else installs a handler after the hook. Stopping restores the old handler only while
    // the hook is the current one; otherwise it would throw out the newcomer.
    platform::setUncaughtExceptionHandler(&otherHandler);
    reporter.stopHandlingUncaughtException();
    EXPECT_EQ(platform::getUncaughtExceptionHandler(), &otherHandler);
}

TEST_F(CrashReporterTest, StartWithoutHandlerThenStopRemovesTheHook) {
    reporter.startHandlingUncaughtException();
    EXPECT_EQ(platform::getUncaughtExceptionHandler(), &HandleException);
    reporter.stopHandlingUncaughtException();
    EXPECT_EQ(platform::getUncaughtExceptionHandler(), nullptr);
}

TEST_F(CrashReporterTest, NoEntryOrAnEmptyOneIsNoHistory) {
    auto manager = TRQRPDExceptionManager::sharedManager();
    EXPECT_FALSE(reporter.crashHistory());
    EXPECT_FALSE(manager->hasCrashHistory());
    // A stored list with no items is treated like a missing one, so callers get no empty history
    // to deal with.
    platform::UserDefaults::standard().setDataArray(kTRQRPDCrashReporterExceptionsKey, {});
    EXPECT_FALSE(reporter.crashHistory());
    EXPECT_FALSE(manager->hasCrashHistory());
}

TEST_F(CrashReporterTest, RecordsAreKeptInOrderAndDamagedItemsSkipped) {
    reporter.addCrashHistoryException(TRQRPDCrashRecord("First", "one", {{"k", 1}}));
    auto items = platform::UserDefaults::standard().dataArray(kTRQRPDCrashReporterExceptionsKey).value();
    // These two bytes cannot be parsed as a record. They go between two good ones to show that
    // reading carries on past them.
    items.push_back(platform::Bytes{'{', 'x'});
    platform::UserDefaults::standard().setDataArray(kTRQRPDCrashReporterExceptionsKey, items);
    reporter.addCrashHistoryException(TRQRPDCrashRecord("Second", "two", nullptr));

    // What a later start reads: a store loaded from the file.
    platform::UserDefaults reread(platform::UserDefaults::standard().file());
    // Three items are on disk but the history below has two: a damaged item is skipped on reading,
    // and adding a record does not remove it.
    EXPECT_EQ(reread.dataArray(kTRQRPDCrashReporterExceptionsKey)->size(), 3u);

    const auto history = reporter.crashHistory();
    ASSERT_TRUE(history);
    ASSERT_EQ(history->size(), 2u);
    EXPECT_EQ((*history)[0]->name(), "First");
    EXPECT_EQ((*history)[0]->reason(), "one");
    EXPECT_EQ((*history)[0]->userInfo(), (nlohmann::json{{"k", 1}}));
    EXPECT_EQ((*history)[1]->name(), "Second");
    // The record was made with null info, which comes back as an empty object, so its keys can be
    // looked up without a null check.
    EXPECT_EQ((*history)[1]->userInfo(), nlohmann::json::object());
    EXPECT_TRUE(TRQRPDExceptionManager::sharedManager()->hasCrashHistory());

    TRQRPDExceptionManager::sharedManager()->resetCrashHistory();
    EXPECT_FALSE(reporter.crashHistory());
    // A second store loaded from the file proves that the reset reached the disk and not just the
    // values in memory.
    EXPECT_FALSE(
        platform::UserDefaults(platform::UserDefaults::standard().file()).object(kTRQRPDCrashReporterExceptionsKey));
}

TEST_F(CrashReporterTest, RecordAddsTheHooksFramesAndTheExceptionsStack) {
    const std::vector<std::string> frames = TRQRPDCrashReporter::backtrace();
    EXPECT_LE(frames.size(), static_cast<std::size_t>(ExceptionHandlerReportAddressCount));

    // With null info the record still gets an object to hold the two added lists: the frames
    // passed in and the exception's own call stack.
    platform::ExceptionRecord bare{"Bare", "no info", nullptr, {"frame a", "frame b"}};
    const auto plain = TRQRPDCrashReporter::recordForException(bare, {"hook 4"});
    EXPECT_EQ(plain.userInfo(), (nlohmann::json{{ExceptionHandlerAddressesKey, {"hook 4"}},
                                                {ExceptionHandlerCallStackKey, {"frame a", "frame b"}}}));

    platform::ExceptionRecord rich{"Rich", "info", {{"mode", 2}}, {}};
    const auto record = TRQRPDCrashReporter::recordForException(rich, frames);
    EXPECT_EQ(record.name(), "Rich");
    EXPECT_EQ(record.reason(), "info");
    // The exception's own entries stay next to the added ones.
    EXPECT_EQ(record.userInfo().at("mode"), 2);
    EXPECT_EQ(record.userInfo().at(ExceptionHandlerAddressesKey).size(), frames.size());
    // An empty call stack is stored as an empty array, so the key is present either way.
    EXPECT_EQ(record.userInfo().at(ExceptionHandlerCallStackKey), nlohmann::json::array());
}

// --- The crash path, in a child process -------------------------------------

constexpr const char* kChildRootVariable = "TRQ_CRASH_REPORTER_TEST_ROOT";

// The variable must be set before this is called, as a path cannot be built from a null pointer.
// The death-test fixture sets it in its constructor.
std::filesystem::path childRoot() { return std::getenv(kChildRootVariable); }
std::filesystem::path callsFile() { return childRoot() / "previous-handler-calls"; }

// A new store is opened on the file, so the count tells what has reached the disk and not what the
// running process holds in memory.
std::size_t storedRecordCount() {
    platform::UserDefaults stored(platform::Sandbox::preferences() / "standard.json");
    const auto items = stored.dataArray(kTRQRPDCrashReporterExceptionsKey);
    return items ? items->size() : 0;
}

// The host's own handler: notes each call and how many records were on disk
// by then.
void previousHandler(const platform::ExceptionRecord& exception) {
    // Append mode keeps the line of an earlier crash. The temporary stream closes at the end of
    // the statement, so the line is written before the process dies.
    std::ofstream(callsFile(), std::ios::app) << exception.name << " " << storedRecordCount() << "\n";
    // A death test matches its pattern against the child's error output, so the handler has to
    // report there.
    std::fprintf(stderr, "previous handler: %s\n", exception.name.c_str());
}

void raise(const char* name) { throw platform::InternalException(name, "went wrong", {{"step", 3}}); }

// Nothing above this frame can catch what it throws: it leaves a noexcept function.
void raiseUncaught(const char* name) noexcept { raise(name); }

class CrashReporterDeathTest : public ::testing::Test {
protected:
    // The parent makes the root; the child, started again from the top,
    // finds it in the environment it inherited and makes nothing.
    CrashReporterDeathTest() {
        if (std::getenv(kChildRootVariable) == nullptr) {
            root_ = std::make_unique<testsupport::TempDirectory>();
            setenv(kChildRootVariable, root_->path().c_str(), 1);
            previousRoot_ = platform::Sandbox::root();
            // The parent moves to this root as well, because it reads the children's crash history
            // at the end of the test.
            platform::Sandbox::setRoot(root_->path());
        }
    }
    ~CrashReporterDeathTest() override {
        // Only the process that made the directory undoes the setup; in a child root_ is empty.
        if (root_) {
            unsetenv(kChildRootVariable);
            platform::Sandbox::setRoot(previousRoot_);
        }
    }

    // The order matters: the root comes first so that the record lands where the parent looks, and
    // the previous handler is installed before the start so that the hook can remember it. The
    // last call does not return.
    static void crashOnce(const char* name) {
        platform::Sandbox::setRoot(childRoot());
        platform::setUncaughtExceptionHandler(&previousHandler);
        TRQRPDExceptionManager::sharedManager()->startExceptionHandling();
        raiseUncaught(name);
    }

private:
    std::unique_ptr<testsupport::TempDirectory> root_;
    std::filesystem::path previousRoot_;
};

TEST_F(CrashReporterDeathTest, UncaughtExceptionIsStoredBeforeThePreviousHandlerRunsOnce) {
    // This style runs the test program again for each death test, so the child does not inherit a
    // forked copy of the parent's threads and locks. It has to be set before the first
    // EXPECT_DEATH.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(crashOnce("FirstCrash"), "previous handler: FirstCrash");
    // This crash runs in another child, which finds the first record on disk and has to add to it.
    EXPECT_DEATH(crashOnce("SecondCrash"), "previous handler: SecondCrash");

    std::ifstream calls(callsFile());
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(calls, line)) {
        lines.push_back(line);
    }
    // One call per crash, each after its own record was on disk.
    EXPECT_EQ(lines, (std::vector<std::string>{"FirstCrash 1", "SecondCrash 2"}));

    const auto history = TRQRPDCrashReporter::sharedReporter().crashHistory();
    ASSERT_TRUE(history);
    ASSERT_EQ(history->size(), 2u);
    const auto& record = *(*history)[1];
    EXPECT_EQ(record.name(), "SecondCrash");
    EXPECT_EQ(record.reason(), "went wrong");
    EXPECT_EQ(record.userInfo().at("step"), 3);
    EXPECT_TRUE(record.userInfo().at(ExceptionHandlerAddressesKey).is_array());
    EXPECT_LE(record.userInfo().at(ExceptionHandlerAddressesKey).size(),
              static_cast<std::size_t>(ExceptionHandlerReportAddressCount));
    EXPECT_FALSE(record.userInfo().at(ExceptionHandlerCallStackKey).empty());
}

}  // namespace
