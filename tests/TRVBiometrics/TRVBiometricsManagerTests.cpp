/*
 * Drives the shared TRVBiometricsManager through a scripted authentication provider that stands in
 * for the device's biometry. A test sets the provider's state or queues its answers, calls the
 * manager, and then checks the result, the queue or thread it arrived on, the last error and the
 * request the provider saw. Prompt results arrive asynchronously, so those tests wait before they
 * check.
 */
#include <gtest/gtest.h>

#include <thread>

#include "TRVBiometrics/TRVBiometricsManager.h"
#include "platform/foundation/DispatchQueue.h"
#include "tests/support/KeychainFixture.h"
#include "tests/support/RunLoopHelpers.h"

namespace {

using platform::LABiometryType;
using testsupport::Awaited;
using testsupport::ScriptedAuthenticationProvider;
using Answer = ScriptedAuthenticationProvider::Answer;

// The manager is a singleton, so its last error and context carry over between tests; only the
// provider is new for each one. provider_ must stay declared before installed_, whose initializer
// uses it.
class TRVBiometricsManagerTest : public ::testing::Test {
protected:
    TRVBiometricsManager& manager_ = TRVBiometricsManager::sharedInstance();
    std::shared_ptr<ScriptedAuthenticationProvider> provider_ = std::make_shared<ScriptedAuthenticationProvider>();
    testsupport::ScopedAuthenticationProvider installed_{provider_};
};

TEST_F(TRVBiometricsManagerTest, BiometryTypeFromOneCheck) {
    // In each state the second value is enrolment and the third is lock-out. Touch ID that is not
    // enrolled gives None with -7, and Face ID that is enrolled but locked out gives None with -8,
    // so lock-out wins over enrolment.
    const struct {
        platform::AuthenticationState state;
        TRQBiometryType type;
        std::optional<std::int64_t> error;
    } cases[] = {
        {{LABiometryType::none, false, false, true}, TRQBiometryType::None, -6},
        {{LABiometryType::touchID, false, false, true}, TRQBiometryType::None, -7},
        {{LABiometryType::touchID, true, false, true}, TRQBiometryType::Fingerprint, std::nullopt},
        {{LABiometryType::faceID, true, false, true}, TRQBiometryType::Face, std::nullopt},
        {{LABiometryType::faceID, true, true, true}, TRQBiometryType::None, -8},
    };
    for (const auto& entry : cases) {
        provider_->setState(entry.state);
        std::optional<platform::Error> error;
        EXPECT_EQ(manager_.biometricsTypeWithError(&error), entry.type);
        EXPECT_EQ(error ? std::optional(error->code()) : std::nullopt, entry.error);
        // The variant without an error argument must agree and must also refresh lastError. The
        // successful rows follow failing ones, so they prove that an old error is cleared.
        EXPECT_EQ(manager_.biometricsType(), entry.type);
        const auto last = manager_.lastError();
        EXPECT_EQ(last ? std::optional(last->code()) : std::nullopt, entry.error);
    }
    // Read once, after the locked-out row has left the type at None.
    EXPECT_EQ(manager_.biometicsType(), 0u);
}

TEST_F(TRVBiometricsManagerTest, AvailabilityAnswersAtOnceUnlessLockedOut) {
    for (bool enrolled : {true, false}) {
        provider_->setState({LABiometryType::touchID, enrolled, false, true});
        const auto caller = std::this_thread::get_id();
        int calls = 0;
        // The completion has to run on the calling thread before the call returns, which is why
        // the count can be checked straight away without waiting.
        manager_.evaluateBiometricAvailableWithCompletion([&](bool available) {
            ++calls;
            EXPECT_EQ(available, enrolled);
            EXPECT_EQ(std::this_thread::get_id(), caller);
        });
        EXPECT_EQ(calls, 1);
    }
    // No request reached the provider, so neither answer put a prompt in front of the user.
    EXPECT_TRUE(provider_->requests().empty());
}

// Locked out: the passcode re-enables biometry; the answer comes once, on
// the main queue, and the lock-out stays the last error.
TEST_F(TRVBiometricsManagerTest, LockedOutAsksForThePasscode) {
    for (Answer passcode : {Answer::approve, Answer::cancel}) {
        provider_->setState({LABiometryType::touchID, true, true, true});
        provider_->script({passcode});
        // Collects every answer instead of the last one, so a second callback would make the
        // vector longer than the single expected element. The drain after the wait gives such a
        // late call time to arrive.
        std::vector<bool> answers;
        bool onMain = true;
        manager_.evaluateBiometricAvailableWithCompletion([&](bool available) {
            onMain = onMain && platform::DispatchQueue::main()->isCurrent();
            answers.push_back(available);
        });
        ASSERT_TRUE(testsupport::waitOnMain([&] { return !answers.empty(); }));
        testsupport::drainMain();
        EXPECT_EQ(answers, std::vector<bool>{passcode == Answer::approve});
        EXPECT_TRUE(onMain);
        EXPECT_EQ(provider_->requests().back().policy, platform::LAPolicy::deviceOwnerAuthentication);
        EXPECT_EQ(provider_->requests().back().reason, "Your passcode is required to reenable TouchID.");
        // Still -8 in the approved round too: a correct passcode changes the answer, not the
        // recorded error.
        EXPECT_EQ(manager_.lastError()->code(), -8);
    }
}

TEST_F(TRVBiometricsManagerTest, PromptOutcomes) {
    const struct {
        Answer answer;
        TRVBiometricPromptResult result;
    } cases[] = {
        {Answer::approve, TRVBiometricPromptResult::Authenticated},
        {Answer::fallback, TRVBiometricPromptResult::Fallback},
        {Answer::cancel, TRVBiometricPromptResult::Cancel},
        {Answer::systemCancel, TRVBiometricPromptResult::Cancel},
        {Answer::lockOut, TRVBiometricPromptResult::Lockout},
        {Answer::fail, TRVBiometricPromptResult::Failed},
    };
    for (const auto& entry : cases) {
        // Goes back to the state of a fresh provider, so a row does not depend on what an earlier
        // answer, such as the lock-out, did to it.
        provider_->setState(ScriptedAuthenticationProvider().state());
        provider_->script({entry.answer});
        // The callback runs off the main queue, so it only records what it saw there, and the
        // expectations run on the test's own thread.
        struct Outcome {
            TRVBiometricPromptResult result;
            bool offMain;
            bool sameContext;
        };
        Awaited<Outcome> outcome;
        manager_.authenticateWithBiometricsWithFallBackTitle("", "Not now", "Pay", [&](auto context, auto result) {
            outcome.set(
                {result, !platform::DispatchQueue::main()->isCurrent(), context == manager_.authenticationContext()});
        });
        auto got = outcome.wait();
        ASSERT_TRUE(got);
        EXPECT_EQ(got->result, entry.result);
        EXPECT_TRUE(got->offMain);
        EXPECT_TRUE(got->sameContext);
        // Every answer except approve must leave an error, including fallback and both kinds of
        // cancel, although those are ordinary user choices.
        EXPECT_EQ(static_cast<bool>(manager_.lastError()), entry.answer != Answer::approve);
        const auto request = provider_->requests().back();
        EXPECT_EQ(request.fallbackTitle, "");
        EXPECT_EQ(request.cancelTitle, "Not now");
        EXPECT_EQ(request.reason, "Pay");
    }
}

TEST_F(TRVBiometricsManagerTest, InvalidatedPromptNeverCallsBack) {
    // Answers are used in order: the first prompt is held open, the second is approved.
    provider_->script({Answer::hold, Answer::approve});
    Awaited<TRVBiometricPromptResult> first;
    manager_.authenticateWithBiometricsWithFallBackTitle("", "Cancel", "First",
                                                         [&](auto, auto result) { first.set(result); });
    // Taken before the clear, to check afterwards that this very context was invalidated and that
    // the second prompt does not reuse it.
    const auto firstContext = manager_.authenticationContext();
    manager_.clearTouchIdContext();
    EXPECT_TRUE(firstContext->isInvalidated());

    // A later prompt runs with a new context and does call back.
    Awaited<TRVBiometricPromptResult> second;
    manager_.authenticateWithBiometricsWithFallBackTitle("", "Cancel", "Second",
                                                         [&](auto, auto result) { second.set(result); });
    EXPECT_NE(manager_.authenticationContext(), firstContext);
    EXPECT_EQ(second.wait(), TRVBiometricPromptResult::Authenticated);
    // Releases the held answer only now, after its context was invalidated and another prompt has
    // finished. This is the moment when a stale callback could still fire.
    provider_->answerHeld(std::nullopt);
    // Whatever is queued on the reply queue has run by now.
    platform::LAContext::replyQueue()->sync([] {});
    EXPECT_EQ(first.calls(), 0);
}

}  // namespace
