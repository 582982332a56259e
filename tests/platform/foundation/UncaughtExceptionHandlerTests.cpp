/*
 * Tests the path of an uncaught exception from the throw to the installed hook. The first tests
 * turn exception pointers into records directly; the next swaps the hook and puts the old one
 * back. The death tests then let an exception escape in a child process and match what the hook
 * printed to stderr, because the process does not survive to be checked otherwise.
 */
#include "platform/foundation/UncaughtExceptionHandler.h"

#include <cstdio>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "platform/foundation/InternalException.h"

namespace {

// Writes what the hook received to stderr, where the death test reads it.
void printingHandler(const platform::ExceptionRecord& record) {
    // The death tests match this line with a regular expression, so its wording and brackets must
    // change together with theirs. dump() writes compact JSON, for example {"mode":2}.
    std::fprintf(stderr, "hook name=[%s] reason=[%s] info=[%s] stack=%s\n", record.name.c_str(), record.reason.c_str(),
                 record.userInfo.dump().c_str(), record.callStackSymbols.empty() ? "empty" : "present");
}

void raiseSecurityPolicyException() {
    throw platform::InternalException("Invalid Security Policy", "needs https", {{"mode", 2}});
}

// Nothing above this frame can catch what `fn` throws: it leaves a noexcept function.
void callWithoutCatching(void (*fn)()) noexcept { fn(); }

TEST(ExceptionRecordTest, InternalExceptionKeepsItsNameReasonInfoAndStack) {
    const auto record = platform::makeExceptionRecord(
        std::make_exception_ptr(platform::InternalException("Internal Exception", "made wrongly", {{"key", "value"}})));
    EXPECT_EQ(record.name, "Internal Exception");
    EXPECT_EQ(record.reason, "made wrongly");
    EXPECT_EQ(record.userInfo, (nlohmann::json{{"key", "value"}}));
    // The exception is made here without being thrown, so the stack must be captured when it is
    // constructed.
    EXPECT_FALSE(record.callStackSymbols.empty());
}

TEST(ExceptionRecordTest, OtherExceptionsAreNamedAfterTheirType) {
    const auto standard = platform::makeExceptionRecord(std::make_exception_ptr(std::out_of_range("index 9")));
    // The name is the readable C++ type name, not the mangled form that type_info::name() gives
    // with some compilers.
    EXPECT_EQ(standard.name, "std::out_of_range");
    EXPECT_EQ(standard.reason, "index 9");
    EXPECT_TRUE(standard.userInfo.is_null());

    // An int has neither a type derived from std::exception nor a what() text, so a fixed name and
    // an empty reason are used.
    const auto unknown = platform::makeExceptionRecord(std::make_exception_ptr(42));
    EXPECT_EQ(unknown.name, "UnknownException");
    EXPECT_EQ(unknown.reason, "");
}

TEST(UncaughtExceptionHandlerTest, InstallAndRemove) {
    // The hook is shared by the process, so the previous one is kept and restored at the end.
    const auto before = platform::getUncaughtExceptionHandler();
    platform::setUncaughtExceptionHandler(&printingHandler);
    EXPECT_EQ(platform::getUncaughtExceptionHandler(), &printingHandler);
    platform::setUncaughtExceptionHandler(nullptr);
    EXPECT_EQ(platform::getUncaughtExceptionHandler(), nullptr);
    platform::setUncaughtExceptionHandler(before);
}

TEST(UncaughtExceptionHandlerDeathTest, HookSeesTheExceptionBeforeTheProcessEnds) {
    // This style runs the test binary again for the child instead of continuing after a bare fork,
    // which is more dependable when threads exist. The hook is set inside the statement, so it
    // affects the child alone.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            platform::setUncaughtExceptionHandler(&printingHandler);
            callWithoutCatching(&raiseSecurityPolicyException);
        },
        R"(hook name=\[Invalid Security Policy\] reason=\[needs https\] info=\[\{"mode":2\}\] stack=present)");
}

// An exception that leaves a thread's function calls std::terminate there and is not passed on by
// join(). The hook therefore has to work for the whole process, although it was set on the main
// thread.
TEST(UncaughtExceptionHandlerDeathTest, ExceptionsOnOtherThreadsReachTheHook) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            platform::setUncaughtExceptionHandler(&printingHandler);
            std::thread([] { throw std::runtime_error("worker failed"); }).join();
        },
        R"(hook name=\[std::runtime_error\] reason=\[worker failed\])");
}

}  // namespace
