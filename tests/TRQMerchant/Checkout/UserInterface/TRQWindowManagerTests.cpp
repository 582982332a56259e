/*
 * Drives the shared window manager on the main thread and checks the state it leaves in the host
 * window, the library window and the life cycle helper. Making the library window key takes effect
 * at once, while resigning is queued, so the tests drain the main run loop before they look at the
 * result. Application state changes are then simulated to see a cover view come and go on the
 * library window. Because the manager is shared by the whole process, the fixture drops the
 * library window before and after a test.
 */
#include "TRQMerchant/Checkout/UserInterface/TRQWindowManager.h"

#include <algorithm>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "TRQMerchant/Checkout/UserInterface/TRQAppLifeCycleHelper.h"
#include "TRQMerchant/Checkout/UserInterface/TRQWindow.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/InternalException.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "tests/platform/ui/UITestFixture.h"
#include "tests/support/TempDirectory.h"

namespace {

namespace ui = platform::ui;

// The manager lives for the process: every test starts and ends without a
// library window, over a key host window (`window`).
class TRQWindowManagerTest : public uitest::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        dropSDKWindow();
    }
    void TearDown() override {
        dropSDKWindow();
        UITest::TearDown();
    }

    // Resigning just queues the work on the main queue, so the drain has to follow before the
    // window can be gone. The assertion confirms it, since a window left over would change what
    // the next test sees.
    static void dropSDKWindow() {
        manager().resignMerchantSDKKeyWindow();
        platform::RunLoop::main().drain();
        ASSERT_EQ(manager().merchantSDKWindow(), nullptr);
    }

    static TRQWindowManager& manager() { return TRQWindowManager::sharedManager(); }

    // Looks at the direct subviews and picks covers by tag. Returning the whole list lets a test
    // tell one cover from two stacked ones.
    static std::vector<std::shared_ptr<ui::View>> coversIn(const std::shared_ptr<ui::Window>& w) {
        std::vector<std::shared_ptr<ui::View>> covers;
        for (const auto& view : w->subviews()) {
            if (view->tag() == kBackgroundScreenViewTag) {
                covers.push_back(view);
            }
        }
        return covers;
    }
};

TEST_F(TRQWindowManagerTest, MakingKeyShowsOneWindowAboveTheHostsAndRemembersTheHostWindow) {
    int becameKey = 0;
    auto& center = platform::NotificationCenter::defaultCenter();
    // Stays null through the first call, because the window's address is not known until then. The
    // window's first turn as key therefore does not match, and `becameKey` can rise only through
    // the second call.
    const void* counted = nullptr;
    auto token =
        center.addObserver(ui::kWindowDidBecomeKeyNotification, nullptr, nullptr, [&](const platform::Notification& n) {
            if (n.object == counted) {
                ++becameKey;
            }
        });
    manager().makeMerchantSDKWindiowAsKeyWindow();
    auto sdk = manager().merchantSDKWindow();
    ASSERT_NE(sdk, nullptr);
    counted = sdk.get();
    manager().makeMerchantSDKWindiowAsKeyWindow();
    // The observer captures locals of this test by reference, so it must be gone before they are.
    center.removeObserver(token);

    EXPECT_EQ(manager().merchantSDKWindow(), sdk) << "one window however often it is made key";
    EXPECT_EQ(becameKey, 0) << "an already key window is not made key again";
    EXPECT_TRUE(sdk->isKeyWindow());
    EXPECT_FALSE(sdk->isHidden());
    EXPECT_EQ(sdk->windowLevel(), ui::kWindowLevelNormal + 1);
    EXPECT_EQ(sdk->frame(), ui::Screen::main().bounds());
    EXPECT_EQ(manager().merchantAppWindow(), window);
    EXPECT_NE(manager().lifeCycleHelper(), nullptr);
    auto windows = ui::Application::shared().windows();
    // Making the window key twice must not list it twice with the application.
    EXPECT_EQ(std::count(windows.begin(), windows.end(), sdk), 1);
    EXPECT_EQ(windows.back(), sdk) << "above the host's normal-level windows";
}

TEST_F(TRQWindowManagerTest, MakingKeyOffTheMainThreadIsRefused) {
    bool refused = false;
    // The exception is caught inside the worker because one that leaves a thread's function ends
    // the process. Joining before the check also orders the write to `refused` ahead of the read.
    std::thread([&] {
        try {
            manager().makeMerchantSDKWindiowAsKeyWindow();
        } catch (const platform::InternalException&) {
            refused = true;
        }
    }).join();
    EXPECT_TRUE(refused);
    EXPECT_EQ(manager().merchantSDKWindow(), nullptr);
}

TEST_F(TRQWindowManagerTest, ResignOnTheMainQueueGivesTheKeyRoleBackAndDropsTheWindow) {
    // Resigning is asked for from the main thread and from a worker alike.
    for (bool fromWorker : {false, true}) {
        SCOPED_TRACE(fromWorker ? "from a worker" : "from the main thread");
        manager().makeMerchantSDKWindiowAsKeyWindow();
        // This strong reference keeps the window alive after the manager lets go of it, so its
        // final state can still be read.
        auto sdk = manager().merchantSDKWindow();
        ASSERT_NE(sdk, nullptr);
        auto root = ui::ViewController::create();
        sdk->setRootViewController(root);
        // Held weakly, so that the test itself does not keep the helper alive and `expired()`
        // below shows that its last owner has released it.
        std::weak_ptr<TRQAppLifeCycleHelper> helper = manager().lifeCycleHelper();

        if (fromWorker) {
            // The worker has finished before the next check, so a window that is still key proves
            // that the call queued its work rather than doing it on the worker.
            std::thread([] { TRQWindowManager::sharedManager().resignMerchantSDKKeyWindow(); }).join();
        } else {
            manager().resignMerchantSDKKeyWindow();
        }
        EXPECT_TRUE(sdk->isKeyWindow()) << "nothing changes before the main queue runs";
        platform::RunLoop::main().drain();

        EXPECT_TRUE(window->isKeyWindow());
        EXPECT_FALSE(window->isHidden());
        EXPECT_FALSE(sdk->isKeyWindow());
        EXPECT_TRUE(sdk->isHidden());
        auto screen = ui::Screen::main().bounds();
        // On a screen 400 wide and 800 high the frame becomes x 400, y 0, width 400, height 800,
        // which is just past the right edge.
        EXPECT_EQ(sdk->frame(), ui::Rect(screen.width(), 0, screen.width(), screen.height()))
            << "moved one width right";
        EXPECT_EQ(sdk->rootViewController(), nullptr);
        EXPECT_EQ(manager().merchantSDKWindow(), nullptr);
        EXPECT_EQ(manager().merchantAppWindow(), nullptr);
        EXPECT_EQ(manager().lifeCycleHelper(), nullptr);
        EXPECT_TRUE(helper.expired()) << "the cover observer goes with the window";

        manager().makeMerchantSDKWindiowAsKeyWindow();
        // The old window is still held by `sdk`, so a new one cannot reuse its address and
        // comparing the pointers is meaningful.
        EXPECT_NE(manager().merchantSDKWindow(), sdk) << "a fresh window after a resign";
        dropSDKWindow();
    }
}

TEST_F(TRQWindowManagerTest, ResignWithoutAWindowSchedulesNothing) {
    // Empties the queue first, so that the count returned by the later drain belongs to the two
    // resigns alone.
    platform::RunLoop::main().drain();
    manager().resignMerchantSDKKeyWindow();
    manager().resignMerchantSDKKeyWindow();
    EXPECT_EQ(platform::RunLoop::main().drain(), 0u);
    EXPECT_TRUE(window->isKeyWindow());
}

TEST_F(TRQWindowManagerTest, AScheduledResignLeavesAWindowMadeAfterItWasScheduled) {
    manager().makeMerchantSDKWindiowAsKeyWindow();
    auto first = manager().merchantSDKWindow();
    // Two users resign the same window (a reset and a cancel); between the
    // two, a new checkout makes a window of its own.
    manager().resignMerchantSDKKeyWindow();
    // The queue now runs resign, make, resign. The first block drops `first`, the second makes a
    // new window, and the third must notice that the window it was queued for is no longer the
    // current one and leave the new one be.
    platform::dispatchAsyncMain([] { TRQWindowManager::sharedManager().makeMerchantSDKWindiowAsKeyWindow(); });
    manager().resignMerchantSDKKeyWindow();
    platform::RunLoop::main().drain();

    auto second = manager().merchantSDKWindow();
    ASSERT_NE(second, nullptr) << "the second resign belonged to the first window";
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->isKeyWindow());
    EXPECT_FALSE(second->isHidden());
    EXPECT_EQ(second->frame(), ui::Screen::main().bounds());
    EXPECT_EQ(manager().merchantAppWindow(), window);
    EXPECT_NE(manager().lifeCycleHelper(), nullptr);
}

TEST_F(TRQWindowManagerTest, BackgroundCoversTheWindowAndForegroundFadesTheCoverOut) {
    // A library bundle that holds the cover's image.
    testsupport::TempDirectory bundleDir;
    std::ofstream(bundleDir.path() / "background_black.png") << "png";
    // Reads the current bundle when constructed, before the swap, and puts it back even if an
    // assertion leaves the test early. Being declared after `bundleDir`, it is destroyed first, so
    // the bundle is restored before the directory goes.
    struct LibraryBundleSwap {
        std::shared_ptr<platform::Bundle> previous = platform::Bundle::libraryBundle();
        ~LibraryBundleSwap() { platform::Bundle::setLibraryBundle(previous); }
    } restore;
    platform::Bundle::setLibraryBundle(platform::Bundle::atPath(bundleDir.path()));

    manager().makeMerchantSDKWindiowAsKeyWindow();
    auto sdk = manager().merchantSDKWindow();
    auto root = ui::ViewController::create();
    sdk->setRootViewController(root);
    auto field = ui::TextField::create();
    root->view()->addSubview(field);
    // Gives the window an editing session, so that its end under the cover can be observed.
    ASSERT_TRUE(field->becomeFirstResponder());

    ui::Application::shared().simulateEnterBackground();
    auto covers = coversIn(sdk);
    ASSERT_EQ(covers.size(), 1u);
    auto cover = std::dynamic_pointer_cast<ui::ImageView>(covers[0]);
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(sdk->subviews().back(), cover) << "in front of the screens";
    EXPECT_EQ(cover->frame(), sdk->frame());
    EXPECT_EQ(cover->backgroundColor(), ui::Color::blackColor());
    EXPECT_EQ(cover->alpha(), 1);
    ASSERT_NE(cover->image(), nullptr);
    EXPECT_EQ(cover->image()->path(), bundleDir.path() / "background_black.png");
    EXPECT_FALSE(field->isFirstResponder()) << "editing ends under the cover";

    // Leaving twice without coming back must not stack covers that one
    // return cannot remove.
    sdk->addSubview(ui::View::create());
    ui::Application::shared().simulateEnterBackground();
    EXPECT_EQ(coversIn(sdk).size(), 1u);
    // The plain view added above went in front of the cover, so the second background has to bring
    // the same cover forward again.
    EXPECT_EQ(sdk->subviews().back(), cover);

    // Forgets earlier animations, so the single entry expected below is the fade.
    ui::ViewAnimation::clearHistory();
    ui::Application::shared().simulateEnterForeground();
    EXPECT_TRUE(coversIn(sdk).empty());
    EXPECT_EQ(cover->superview(), nullptr);
    EXPECT_EQ(cover->alpha(), 0);
    ASSERT_EQ(ui::ViewAnimation::history().size(), 1u);
    EXPECT_EQ(ui::ViewAnimation::history()[0].duration, 0.5);
}

TEST_F(TRQWindowManagerTest, NoCoverWithoutTheWindow) {
    manager().makeMerchantSDKWindiowAsKeyWindow();
    // Keeps the dropped window alive to show that it gets no cover either.
    auto sdk = manager().merchantSDKWindow();
    dropSDKWindow();

    ui::Application::shared().simulateEnterBackground();
    EXPECT_TRUE(coversIn(sdk).empty());
    EXPECT_TRUE(coversIn(window).empty());
    // Coming back with no cover to remove must pass without error.
    ui::Application::shared().simulateEnterForeground();
}

TEST_F(TRQWindowManagerTest, StateNotificationsPostedOffTheMainThreadCoverOnTheMainQueue) {
    manager().makeMerchantSDKWindiowAsKeyWindow();
    auto sdk = manager().merchantSDKWindow();
    std::thread([] {
        platform::NotificationCenter::defaultCenter().post(ui::kApplicationDidEnterBackgroundNotification);
    }).join();
    // The post has returned on the worker, yet no view was touched there; the cover appears once
    // the main queue runs.
    EXPECT_TRUE(coversIn(sdk).empty());
    platform::RunLoop::main().drain();
    EXPECT_EQ(coversIn(sdk).size(), 1u);
}

}  // namespace
