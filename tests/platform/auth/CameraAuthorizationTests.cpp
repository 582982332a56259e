/*
 * Checks how a camera permission request is answered: with no provider, with a status already
 * settled, through a prompt, and by a provider that replies twice. Each test puts its provider in
 * place through a scoped object that lives as long as the test or the loop round. Since a reply
 * may come on another thread, request() turns the callback into a future and answerOf() waits for
 * it with a time limit. The scripted provider also counts its prompts, which shows whether the
 * person was asked at all.
 */
#include "platform/auth/CameraAuthorization.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "tests/support/ScriptedCamera.h"

namespace {

using platform::AVAuthorizationStatus;
using platform::CameraAuthorization;
using platform::CameraAuthorizationProvider;
using testsupport::ScopedCameraAuthorizationProvider;
using testsupport::ScriptedCameraAuthorizationProvider;

// The answer of one request, and the thread it came on.
struct Answer {
    bool granted;
    // Taken inside the callback, so a test can compare it with its own thread.
    std::thread::id thread;
};

// The promise is shared because it cannot be copied, while the callback holding it may be copied
// and may outlive this function. A second reply would make set_value throw, so a request used here
// has to be answered at most once.
std::future<Answer> request() {
    auto promise = std::make_shared<std::promise<Answer>>();
    auto future = promise->get_future();
    CameraAuthorization::requestAccessForVideo([promise](bool granted) {
        promise->set_value({granted, std::this_thread::get_id()});
    });
    return future;
}

// Uses EXPECT because ASSERT needs a function returning void. get() takes the value out, so a
// future can be passed here once.
Answer answerOf(std::future<Answer>& future) {
    EXPECT_EQ(future.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    return future.get();
}

TEST(CameraAuthorization, WithoutAProviderThereIsNoCameraAndARequestIsRefusedAtOnce) {
    ScopedCameraAuthorizationProvider scoped(nullptr);
    EXPECT_EQ(CameraAuthorization::authorizationStatusForVideo(), AVAuthorizationStatus::restricted);
    auto answer = request();
    // A wait of zero seconds accepts an answer only if it is there already.
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_FALSE(answer.get().granted);
}

TEST(CameraAuthorization, ADeterminedStatusAnswersWithoutAPrompt) {
    const struct {
        AVAuthorizationStatus status;
        bool granted;
    } cases[] = {
        {AVAuthorizationStatus::authorized, true},
        {AVAuthorizationStatus::denied, false},
        {AVAuthorizationStatus::restricted, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.status));
        auto camera = std::make_shared<ScriptedCameraAuthorizationProvider>(c.status);
        // A grant is scripted for each status, so a prompt shown by mistake would turn the denied
        // and restricted cases into granted ones. For the authorized case the prompt count tells
        // the difference.
        camera->script({ScriptedCameraAuthorizationProvider::Answer::grant});
        ScopedCameraAuthorizationProvider scoped(camera);
        auto answer = request();
        EXPECT_EQ(answerOf(answer).granted, c.granted);
        EXPECT_EQ(camera->promptCount(), 0) << "the person is asked only once, while undecided";
        EXPECT_EQ(CameraAuthorization::authorizationStatusForVideo(), c.status);
    }
}

TEST(CameraAuthorization, AnUndecidedStatusPromptsAndTheAnswerComesOnAnotherQueue) {
    auto camera = std::make_shared<ScriptedCameraAuthorizationProvider>();
    ScopedCameraAuthorizationProvider scoped(camera);
    EXPECT_EQ(CameraAuthorization::authorizationStatusForVideo(), AVAuthorizationStatus::notDetermined);

    camera->script({ScriptedCameraAuthorizationProvider::Answer::grant});
    auto granted = request();
    const auto first = answerOf(granted);
    EXPECT_TRUE(first.granted);
    EXPECT_NE(first.thread, std::this_thread::get_id());
    // The answer to the prompt also settles the status that later requests will see.
    EXPECT_EQ(CameraAuthorization::authorizationStatusForVideo(), AVAuthorizationStatus::authorized);

    // The grant above settled the status. It has to be undecided again, or the next request would
    // be answered without a prompt.
    camera->setAuthorizationStatus(AVAuthorizationStatus::notDetermined);
    camera->script({ScriptedCameraAuthorizationProvider::Answer::hold});
    auto held = request();
    EXPECT_EQ(held.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout) << "the prompt is open";
    // True because a prompt was waiting for its answer; the same call at the end of the test finds
    // none and gives false.
    ASSERT_TRUE(camera->answerHeld(false));
    EXPECT_FALSE(answerOf(held).granted);
    EXPECT_EQ(CameraAuthorization::authorizationStatusForVideo(), AVAuthorizationStatus::denied);
    // One prompt for the grant and one for the held request.
    EXPECT_EQ(camera->promptCount(), 2);
    EXPECT_FALSE(camera->answerHeld(true)) << "nothing left to answer";
}

// A provider that answers each prompt twice, with different answers.
class StutteringProvider : public CameraAuthorizationProvider {
public:
    // Staying undecided makes a request go on to requestAccess instead of being answered from the
    // status.
    AVAuthorizationStatus authorizationStatus() override { return AVAuthorizationStatus::notDetermined; }
    void requestAccess(Reply reply) override {
        reply(true);
        reply(false);
    }
};

TEST(CameraAuthorization, AProviderThatAnswersTwiceIsHeardOnce) {
    // The stuttering provider is reached through the forwarding one, and along this path the
    // second reply has to be dropped.
    ScopedCameraAuthorizationProvider scoped(
        std::make_shared<platform::ForwardingCameraAuthorizationProvider>(std::make_shared<StutteringProvider>()));
    int answers = 0;
    bool granted = false;
    CameraAuthorization::requestAccessForVideo([&](bool answer) {
        ++answers;
        granted = answer;
    });
    // No wait is needed, as both replies are made inside requestAccess. The first answer has to
    // win: had the second come through, the count would be 2 and `granted` false.
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(granted);
    CameraAuthorization::requestAccessForVideo(nullptr);  // an empty reply is allowed
}

}  // namespace
