/*
 * Checks LAContext against a scripted provider: which policies each device state allows, which
 * error code each prompt outcome gives, how a lock-out ends, and what invalidation does to an open
 * prompt. The fixture installs the provider; a test then scripts the answers, starts an evaluation
 * and waits on a Replies object before it looks at results. The callbacks run on a reply queue
 * away from the test's thread, hence the mutex and condition in Replies. Failures are compared as
 * optional codes, where an empty one stands for approval.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "platform/auth/LAContext.h"
#include "tests/support/ScriptedAuthentication.h"

namespace {

using platform::LAErrorCode;
using platform::LAPolicy;
using testsupport::ScriptedAuthenticationProvider;
using Answer = ScriptedAuthenticationProvider::Answer;

// Replies of one evaluation, waited for from the test's thread.
struct Replies {
    // Guards the two results below, which the reply queue writes while the test waits.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::optional<std::int64_t>> failures;  // nothing: approved
    // Combined with each reply in turn, so a single one on a wrong queue makes it false for good.
    bool onReplyQueue = true;

    // The callback keeps a pointer to this object, which therefore has to outlive the replies it
    // was handed out for. Several evaluations may use one object; their results are appended in
    // the order they arrive.
    platform::LAContext::Reply reply() {
        return [this](bool success, std::optional<platform::Error> error) {
            std::lock_guard lock(mutex);
            onReplyQueue = onReplyQueue && platform::LAContext::replyQueue()->isCurrent() &&
                           !platform::DispatchQueue::main()->isCurrent();
            // A failure that brings no error is stored as code 0, so it cannot pass for an
            // approval.
            failures.push_back(success ? std::nullopt : std::optional(error ? error->code() : 0));
            // Notified with the lock still held, so the waiting test cannot wake, return and
            // destroy this object before the call is over.
            changed.notify_all();
        };
    }
    // The count is a total since the object was created, not since the last wait. The condition is
    // checked before sleeping, so a reply that came early is not missed; after five seconds
    // without enough replies the result is false.
    bool waitFor(std::size_t count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(5), [&] { return failures.size() >= count; });
    }
};

// Gives an optional so it can be compared directly with a recorded failure. It always holds a
// value, which is why the tests may dereference it.
std::optional<std::int64_t> code(LAErrorCode value) { return static_cast<std::int64_t>(value); }

class LAContextTest : public ::testing::Test {
protected:
    // Declared before the installation, which is built from it. Destruction runs the other way
    // round, so the installation ends while the provider is still held here.
    std::shared_ptr<ScriptedAuthenticationProvider> provider_ = std::make_shared<ScriptedAuthenticationProvider>();
    testsupport::ScopedAuthenticationProvider installed_{provider_};
};

TEST_F(LAContextTest, PolicyAvailabilityFollowsTheDevice) {
    struct Case {
        const char* name;
        platform::AuthenticationState state;
        // The error code expected for each of the two policies; an empty one means that the policy
        // is available.
        std::optional<std::int64_t> biometrics;
        std::optional<std::int64_t> deviceOwner;
    };
    using platform::LABiometryType;
    // The flags after the sensor type stand for enrolled, locked out and passcode set, as the
    // labelled rows bear out. Of these states only the missing passcode blocks the device owner
    // policy. It is also the reason given for biometrics there, although a finger is enrolled; a
    // lock-out leaves the passcode way open.
    const Case cases[] = {
        {"no sensor", {LABiometryType::none, false, false, true}, code(LAErrorCode::biometryNotAvailable), {}},
        {"no passcode",
         {LABiometryType::touchID, true, false, false},
         code(LAErrorCode::passcodeNotSet),
         code(LAErrorCode::passcodeNotSet)},
        {"nothing enrolled", {LABiometryType::faceID, false, false, true}, code(LAErrorCode::biometryNotEnrolled), {}},
        {"locked out", {LABiometryType::touchID, true, true, true}, code(LAErrorCode::biometryLockout), {}},
        {"ready", {LABiometryType::faceID, true, false, true}, {}, {}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        provider_->setState(entry.state);
        auto context = platform::LAContext::create();
        // Starts with an unrelated error, so the checks below also show that a successful call
        // clears the caller's variable and does not leave an old error in it.
        std::optional<platform::Error> error = platform::laError(LAErrorCode::appCancel);
        EXPECT_EQ(context->canEvaluatePolicy(LAPolicy::deviceOwnerAuthenticationWithBiometrics, &error),
                  !entry.biometrics);
        EXPECT_EQ(error ? std::optional(error->code()) : std::nullopt, entry.biometrics);
        if (error) {
            EXPECT_EQ(error->domain(), platform::kLAErrorDomain);
        }
        EXPECT_EQ(context->biometryType(), entry.state.biometryType);
        // Reuses the variable, which may still hold the biometrics error; in the locked-out state,
        // for example, it has to go from a code to empty.
        EXPECT_EQ(context->canEvaluatePolicy(LAPolicy::deviceOwnerAuthentication, &error), !entry.deviceOwner);
        EXPECT_EQ(error ? std::optional(error->code()) : std::nullopt, entry.deviceOwner);
    }
    // The installed default: no biometry at all.
    platform::AuthenticationProvider::setCurrent(nullptr);
    std::optional<platform::Error> error;
    EXPECT_FALSE(
        platform::LAContext::create()->canEvaluatePolicy(LAPolicy::deviceOwnerAuthenticationWithBiometrics, &error));
    EXPECT_EQ(error->code(), *code(LAErrorCode::biometryNotAvailable));
}

TEST_F(LAContextTest, PromptsReplyOnceOffTheMainQueue) {
    // Each scripted outcome has its own error code, and approval has none.
    const struct {
        Answer answer;
        std::optional<std::int64_t> failure;
    } cases[] = {
        {Answer::approve, {}},
        {Answer::cancel, code(LAErrorCode::userCancel)},
        {Answer::systemCancel, code(LAErrorCode::systemCancel)},
        {Answer::fallback, code(LAErrorCode::userFallback)},
        {Answer::fail, code(LAErrorCode::authenticationFailed)},
        {Answer::lockOut, code(LAErrorCode::biometryLockout)},
    };
    for (const auto& entry : cases) {
        // Takes the state of a fresh provider, so each round starts from the default whatever the
        // previous answer, such as a lock-out, did to it.
        provider_->setState(ScriptedAuthenticationProvider().state());
        provider_->script({entry.answer});
        auto context = platform::LAContext::create();
        context->setLocalizedFallbackTitle("");
        context->setLocalizedCancelTitle("Cancel");
        Replies replies;
        context->evaluatePolicy(LAPolicy::deviceOwnerAuthenticationWithBiometrics, "Confirm", replies.reply());
        // The evaluation answers later on another queue, so nothing below may be read before this
        // wait succeeds.
        ASSERT_TRUE(replies.waitFor(1));
        // Compared with a list of one, so a second reply recorded by then would fail the test as
        // well.
        EXPECT_EQ(replies.failures, std::vector{entry.failure});
        EXPECT_TRUE(replies.onReplyQueue);
        EXPECT_EQ(provider_->requests().back().reason, "Confirm");
        EXPECT_EQ(provider_->requests().back().fallbackTitle, "");
        EXPECT_EQ(provider_->requests().back().cancelTitle, "Cancel");
    }
}

TEST_F(LAContextTest, LockOutIsLiftedThroughTheDeviceOwnerPolicy) {
    // Two answers for three evaluations: the middle one is refused before it prompts and uses
    // none, which leaves the approval for the last.
    provider_->script({Answer::lockOut, Answer::approve});
    auto context = platform::LAContext::create();
    Replies replies;
    context->evaluatePolicy(LAPolicy::deviceOwnerAuthenticationWithBiometrics, "Confirm", replies.reply());
    ASSERT_TRUE(replies.waitFor(1));
    // Locked out now: biometrics refuse at once without a prompt.
    context->evaluatePolicy(LAPolicy::deviceOwnerAuthenticationWithBiometrics, "Again", replies.reply());
    ASSERT_TRUE(replies.waitFor(2));
    EXPECT_EQ(replies.failures[1], code(LAErrorCode::biometryLockout));
    // Still the one request from the first evaluation, which proves that the refusal never reached
    // the provider.
    EXPECT_EQ(provider_->requests().size(), 1u);
    context->evaluatePolicy(LAPolicy::deviceOwnerAuthentication, "Passcode", replies.reply());
    ASSERT_TRUE(replies.waitFor(3));
    EXPECT_EQ(replies.failures[2], std::nullopt);
    // Approval through the device owner policy has lifted the lock-out, so biometrics are
    // available again. The call also accepts a null error pointer.
    EXPECT_TRUE(context->canEvaluatePolicy(LAPolicy::deviceOwnerAuthenticationWithBiometrics, nullptr));
}

TEST_F(LAContextTest, InvalidationAnswersAHeldPromptOnceAndEndsTheContext) {
    provider_->script({Answer::hold});
    auto context = platform::LAContext::create();
    Replies replies;
    context->evaluatePolicy(LAPolicy::deviceOwnerAuthenticationWithBiometrics, "Confirm", replies.reply());
    // The provider is still holding the prompt, so the reply awaited next has to come from the
    // invalidation itself.
    context->invalidate();
    ASSERT_TRUE(replies.waitFor(1));
    // The provider's late answer is dropped.
    EXPECT_TRUE(provider_->answerHeld(std::nullopt));
    context->evaluatePolicy(LAPolicy::deviceOwnerAuthenticationWithBiometrics, "Again", replies.reply());
    ASSERT_TRUE(replies.waitFor(2));
    // First the cancel from the invalidation, then the refusal of the new evaluation. Had the
    // provider's late approval got through, it would appear as an empty entry in this list.
    EXPECT_EQ(replies.failures, (std::vector{code(LAErrorCode::appCancel), code(LAErrorCode::invalidContext)}));
    std::optional<platform::Error> error;
    // The invalidated context refuses even a policy that the device could satisfy, and stays that
    // way.
    EXPECT_FALSE(context->canEvaluatePolicy(LAPolicy::deviceOwnerAuthentication, &error));
    EXPECT_EQ(error->code(), *code(LAErrorCode::invalidContext));
}

}  // namespace
