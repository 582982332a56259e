/*
 * Follows a Safari view from its presentation to its cleanup, through the different ways it can
 * end: Done, a dismissal by the loader, a dismissal by the presenter, and Done after the loader is
 * gone. The fixture supplies a visible window, a root controller to present from, and a loader
 * with a page and a cancel callback that counts. The count separates a cancel by the user from a
 * plain dismissal. Tests mostly hold the view weakly, so that cleanup can be checked by the
 * object's disappearance.
 */
#include "TRVCore/WebOperations/TRVSafariVCLoader.h"

#include <memory>

#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/support/RunLoopHelpers.h"

namespace {

using platform::ui::ModalPresentationStyle;
using platform::ui::ViewController;
using platform::ui::Window;

// A visible window whose root controller presents the page.
class SafariVCLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = Window::create();
        root_ = ViewController::create();
        window_->setRootViewController(root_);
        window_->makeKeyAndVisible();
        loader_ = TRVSafariVCLoader::initWithJavascriptPageURL(page_);
        loader_->setCancelTransaction([this] { ++cancels_; });
    }
    void TearDown() override {
        window_->setHidden(true);
        testsupport::drainMain();
    }

    // Shows the page and answers a weak reference to the Safari view.
    std::weak_ptr<TRVSafariViewController> show() {
        EXPECT_TRUE(loader_->showInViewController(root_, true));
        // Converted to a weak reference on return; a strong one in the test would keep the view
        // alive and make the expiry check fail.
        return loader_->safariVC();
    }
    // The page URL has to go along with the view, which makes a loader good for one showing.
    void expectCleanedUp(const std::weak_ptr<TRVSafariViewController>& shown) {
        EXPECT_FALSE(loader_->isSafariViewPresented());
        EXPECT_FALSE(loader_->scriptPageURL().has_value());
        EXPECT_EQ(loader_->safariVC(), nullptr);
        EXPECT_EQ(root_->presentedViewController(), nullptr);
        EXPECT_TRUE(shown.expired()) << "the Safari view is still held";
    }

    const platform::URL page_ = *platform::URL::fromString("https://content.example.test/routing/v2/page?x=1");
    std::shared_ptr<Window> window_;
    std::shared_ptr<ViewController> root_;
    std::shared_ptr<TRVSafariVCLoader> loader_;
    int cancels_ = 0;
};

TEST_F(SafariVCLoaderTest, PresentsThePageOverFullScreenWithTheLoaderAsDelegate) {
    EXPECT_FALSE(loader_->isSafariViewPresented());
    // Locked here for the whole test, because this one inspects the view and does not check its
    // release.
    const auto shown = show().lock();

    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(root_->presentedViewController(), shown);
    EXPECT_EQ(shown->url(), page_);
    EXPECT_EQ(shown->modalPresentationStyle(), ModalPresentationStyle::OverFullScreen);
    EXPECT_TRUE(shown->lastPresentationAnimated());
    EXPECT_EQ(shown->delegate(), loader_);
    EXPECT_TRUE(loader_->isSafariViewPresented());
    EXPECT_EQ(cancels_, 0);
}

TEST_F(SafariVCLoaderTest, DoneRunsTheCancelCallbackOnceAndDropsTheObjects) {
    auto shown = show();
    // The locked pointer is a temporary that ends with this statement, so it does not hold the
    // view when the cleanup is checked.
    ASSERT_TRUE(shown.lock()->doneButton()->tap());

    EXPECT_EQ(cancels_, 1);
    expectCleanedUp(shown);

    // Nothing is left to close, and a cleaned-up loader has no page to show.
    loader_->dismissSafariView();
    EXPECT_EQ(cancels_, 1);
    EXPECT_FALSE(loader_->showInViewController(root_, false));
    EXPECT_EQ(root_->presentedViewController(), nullptr);
}

TEST_F(SafariVCLoaderTest, DismissSafariViewCleansUpWithoutCancelling) {
    auto shown = show();
    loader_->dismissSafariView();

    EXPECT_EQ(cancels_, 0);
    expectCleanedUp(shown);
}

TEST_F(SafariVCLoaderTest, ADismissalByOthersCleansUpToo) {
    auto shown = show();
    // The loader does not start this dismissal, but still has to notice it and clean up, without
    // reporting a cancel.
    ASSERT_TRUE(root_->dismiss(false));

    EXPECT_EQ(cancels_, 0);
    expectCleanedUp(shown);
}

TEST_F(SafariVCLoaderTest, ShowsNothingWithoutAPageOrWhenThePresenterRefuses) {
    auto empty = TRVSafariVCLoader::initWithJavascriptPageURL(std::nullopt);
    EXPECT_FALSE(empty->showInViewController(root_, true));
    EXPECT_EQ(root_->presentedViewController(), nullptr);

    // The root controller now presents something else and refuses a second presentation. The
    // loader must pass that refusal on and not regard its view as shown.
    ASSERT_TRUE(root_->present(ViewController::create(), false));
    EXPECT_FALSE(loader_->showInViewController(root_, true));
    EXPECT_FALSE(loader_->isSafariViewPresented());
}

TEST_F(SafariVCLoaderTest, ADroppedLoaderIsNotCalledBack) {
    // A strong reference this time: the view has to survive the loader so that Done can still be
    // tapped.
    auto shown = show().lock();
    // The view must not own its delegate, or the loader would live on and count a cancel. Done
    // still closes the view without it.
    loader_.reset();

    ASSERT_TRUE(shown->tapDone());
    EXPECT_EQ(cancels_, 0);
    EXPECT_EQ(root_->presentedViewController(), nullptr);
}

}  // namespace
