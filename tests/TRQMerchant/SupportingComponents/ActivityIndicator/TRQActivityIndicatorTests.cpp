/*
 * Drives the activity overlay through start and stop notifications and direct show and hide calls,
 * and checks its count, its place in the window and its look. Both routes only queue work for the
 * main queue, so a test sees the old state until it drains the main run loop. The overlay keeps
 * one count of outstanding starts: the first start attaches it to the key window, later ones just
 * raise the count, and the stop that brings the count to zero detaches it. Most tests use an
 * overlay of their own, while the last one uses the process-wide shared instance.
 */
#include "TRQMerchant/SupportingComponents/ActivityIndicator/TRQActivityIndicator.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TRQMerchant/SupportingComponents/ActivityIndicator/TRQActivityIndicatorConstants.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/LayoutConstraint.h"
#include "tests/platform/ui/UITestFixture.h"
#include "tests/support/RunLoopHelpers.h"

namespace {

namespace ui = platform::ui;
using Json = nlohmann::json;

void postActivity(Json userInfo) {
    platform::NotificationCenter::defaultCenter().post(kTRQNetworkCommunicationNotification, nullptr,
                                                       std::move(userInfo));
}
void postStart() { postActivity({{kTRQNetworkCommunicationNotificationKey, kTRQNetworkCommunicationStart}}); }
void postStop() { postActivity({{kTRQNetworkCommunicationNotificationKey, kTRQNetworkCommunicationStop}}); }

// A fresh overlay per test over a key window (`window`).
class TRQActivityIndicatorTest : public uitest::UITest {
protected:
    // The base set-up comes first, since it provides the window the overlay is shown on.
    void SetUp() override {
        UITest::SetUp();
        indicator = TRQActivityIndicator::create();
    }
    void TearDown() override {
        // Released before the base tears down, so the overlay has stopped observing by the time
        // the window goes.
        indicator.reset();
        UITest::TearDown();
    }

    // Count, parent and animation are checked together because they must change as one: a positive
    // count means attached and spinning, and zero means neither.
    void expectShownOn(const std::shared_ptr<ui::Window>& w, int count) {
        EXPECT_EQ(indicator->spinnerCount(), count);
        EXPECT_EQ(indicator->superview(), w);
        EXPECT_TRUE(indicator->spinner()->isAnimating());
    }
    void expectHidden() {
        EXPECT_EQ(indicator->spinnerCount(), 0);
        EXPECT_EQ(indicator->superview(), nullptr);
        EXPECT_FALSE(indicator->spinner()->isAnimating());
    }

    std::shared_ptr<TRQActivityIndicator> indicator;
};

TEST_F(TRQActivityIndicatorTest, StartsAreCountedAndTheLastStopHides) {
    postStart();
    postStart();
    EXPECT_EQ(indicator->spinnerCount(), 0) << "the work waits for the main queue";
    platform::RunLoop::main().drain();
    expectShownOn(window, 2);
    EXPECT_EQ(window->subviews().back(), indicator) << "in front";
    EXPECT_EQ(indicator->frame(), window->bounds()) << "over the whole window";
    int edges = 0;
    for (const auto& c : window->constraints()) {
        // The comparison adds 0 or 1, so a constraint counts once whichever side of it names the
        // overlay.
        edges += c->firstItem() == indicator || c->secondItem() == indicator;
    }
    EXPECT_EQ(edges, 4) << "pinned to the four edges";

    postStop();
    platform::RunLoop::main().drain();
    // Two starts and one stop leave a count of 1, so the overlay must still be up.
    expectShownOn(window, 1);
    postStop();
    platform::RunLoop::main().drain();
    expectHidden();
    EXPECT_TRUE(window->constraints().empty()) << "the edge constraints leave with the overlay";

    postStart();
    platform::RunLoop::main().drain();
    expectShownOn(window, 1);
}

TEST_F(TRQActivityIndicatorTest, AnythingButStartCountsAsAStopAndTheCountStaysAtZero) {
    const std::vector<std::pair<const char*, Json>> stops{
        {"stop", {{kTRQNetworkCommunicationNotificationKey, kTRQNetworkCommunicationStop}}},
        {"no user information", nullptr},
        {"another key", {{"kTRQNetworkCommunication", kTRQNetworkCommunicationStart}}},
        {"another value", {{kTRQNetworkCommunicationNotificationKey, "kTRQNetworkCommunicationStart "}}},
        {"not a text", {{kTRQNetworkCommunicationNotificationKey, 1}}},
    };
    // Each round goes from 0 to 1 with the start and back to 0 with the info under test. The same
    // info is then posted again at 0, where a count without a floor would drop to -1.
    for (const auto& [name, info] : stops) {
        SCOPED_TRACE(name);
        postStart();
        postActivity(info);
        platform::RunLoop::main().drain();
        expectHidden();
        postActivity(info);
        platform::RunLoop::main().drain();
        expectHidden();
    }
    // No debt is left below zero: one start shows again.
    postStart();
    // Had the ten stops above left the count negative, this single start would not bring it to 1.
    platform::RunLoop::main().drain();
    expectShownOn(window, 1);
}

TEST_F(TRQActivityIndicatorTest, AStartWithoutAKeyWindowShowsNothingAndCountsNothing) {
    // A start that finds no key window is dropped, not remembered: the stop that follows has
    // nothing to undo, and making the window key again does not bring the overlay up by itself.
    window->resignKeyWindow();
    postStart();
    platform::RunLoop::main().drain();
    expectHidden();
    postStop();
    platform::RunLoop::main().drain();
    expectHidden();

    window->makeKeyWindow();
    postStart();
    platform::RunLoop::main().drain();
    expectShownOn(window, 1);
}

TEST_F(TRQActivityIndicatorTest, ShowsWhileShownStayOnTheFirstWindow) {
    indicator->showActivityIndicator();
    platform::RunLoop::main().drain();
    auto other = ui::Window::create();
    other->makeKeyAndVisible();
    // The key window is now the other one, yet this second show only raises the count to 2; the
    // overlay does not move while it is shown.
    indicator->showActivityIndicator();
    platform::RunLoop::main().drain();
    expectShownOn(window, 2);
    EXPECT_TRUE(other->subviews().empty());

    indicator->hideActivityIndicator();
    indicator->hideActivityIndicator();
    // Two shows and three hides: the surplus hide is absorbed at zero.
    indicator->hideActivityIndicator();
    platform::RunLoop::main().drain();
    expectHidden();
}

TEST_F(TRQActivityIndicatorTest, NotificationsFromWorkersAreCountedOnTheMainQueue) {
    constexpr int kThreads = 8;
    constexpr int kPerThread = 25;
    // Takes a plain function pointer so starts and stops share the code. All workers are joined
    // before it returns, so every post has been made when the caller drains the main queue.
    auto postFromWorkers = [](void (*post)()) {
        std::vector<std::thread> workers;
        for (int t = 0; t < kThreads; ++t) {
            workers.emplace_back([post] {
                for (int i = 0; i < kPerThread; ++i) {
                    post();
                }
            });
        }
        for (auto& worker : workers) {
            worker.join();
        }
    };
    postFromWorkers(&postStart);
    EXPECT_EQ(indicator->superview(), nullptr) << "no view work on the posting threads";
    platform::RunLoop::main().drain();
    // 8 threads with 25 posts each must give exactly 200; a lost update would show as a smaller
    // count.
    expectShownOn(window, kThreads * kPerThread);

    postFromWorkers(&postStop);
    platform::RunLoop::main().drain();
    expectHidden();
}

TEST_F(TRQActivityIndicatorTest, LooksLikeAHalfTransparentDimmingOverlayWithACentredSpinner) {
    EXPECT_EQ(indicator->backgroundColor(), ui::Color(22.0 / 255, 22.0 / 255, 22.0 / 255, 0.8));
    EXPECT_EQ(indicator->alpha(), 0.5);
    EXPECT_FALSE(indicator->isOpaque());
    EXPECT_TRUE(indicator->isUserInteractionEnabled());
    // With the mask translated into constraints, the overlay's frame would compete with the edge
    // constraints that pin it to the window.
    EXPECT_FALSE(indicator->translatesAutoresizingMaskIntoConstraints());

    auto spinner = indicator->spinner();
    EXPECT_EQ(spinner->superview(), indicator);
    EXPECT_EQ(spinner->style(), ui::ActivityIndicatorView::Style::WhiteLarge);
    EXPECT_EQ(spinner->color(), ui::Color::blackColor());
    std::vector<std::string> described;
    for (const auto& c : indicator->constraints()) {
        EXPECT_EQ(c->firstItem(), spinner);
        described.push_back(c->description());
    }
    EXPECT_EQ(described.size(), 4u) << ::testing::PrintToString(described);

    // The spinner's centre is known only after layout, so the overlay is put on the window first.
    indicator->showActivityIndicator();
    platform::RunLoop::main().drain();
    EXPECT_EQ(spinner->center(), (ui::Point{window->bounds().midX(), window->bounds().midY()}));
}

TEST_F(TRQActivityIndicatorTest, AnOverlayThatIsGoneNoLongerObserves) {
    std::weak_ptr<TRQActivityIndicator> gone = indicator;
    indicator->showActivityIndicator();  // queued work must not keep it alive or touch it
    indicator.reset();
    // Expiring right after the reset shows that neither the queued show nor the notification
    // registration holds a strong reference.
    ASSERT_TRUE(gone.expired());
    postStart();
    platform::RunLoop::main().drain();
    EXPECT_TRUE(window->subviews().empty());
}

TEST_F(TRQActivityIndicatorTest, TheSharedOverlayIsOneForEveryThread) {
    auto shared = TRQActivityIndicator::sharedActivityIndicator();
    ASSERT_NE(shared, nullptr);
    std::shared_ptr<TRQActivityIndicator> fromWorker;
    std::atomic<bool> answered{false};
    std::thread worker([&] {
        fromWorker = TRQActivityIndicator::sharedActivityIndicator();
        answered = true;
    });
    // The main loop keeps running while the worker asks, so a lookup that needs the main thread
    // can finish; a plain join here would block it. The flag is set after the pointer is stored,
    // and the join comes before the pointer is read.
    EXPECT_TRUE(testsupport::waitOnMain([&answered] { return answered.load(); }));
    worker.join();
    EXPECT_EQ(fromWorker, shared);

    // The shared instance outlives a single test and may already carry a count, so the changes are
    // measured against this value.
    const int before = shared->spinnerCount();
    postStart();
    platform::RunLoop::main().drain();
    EXPECT_EQ(shared->spinnerCount(), before + 1);
    postStop();
    platform::RunLoop::main().drain();
    EXPECT_EQ(shared->spinnerCount(), before);
}

}  // namespace
