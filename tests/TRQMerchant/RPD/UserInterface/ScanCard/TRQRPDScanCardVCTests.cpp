/*
 * Drives the card scanning screen through real navigation, with a scripted scanner in place of a
 * camera. Each opening pushes the screen above a first one, the scripted view reports a card to
 * the screen as its delegate, and the screen passes it to the callback and pops itself. The tests
 * follow this through the recorded cards and the depth of the navigation stack, which goes from 1
 * to 2 and back. They also cover leaving without a scan, a missing callback or scanner, and which
 * parameters the screen accepts.
 */
#include "TRQMerchant/RPD/UserInterface/ScanCard/TRQRPDScanCardVC.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "TRQMerchant/Checkout/UserInterface/TRQWindow.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDNavigation.h"
#include "TRQMerchant/RPD/UserInterface/ScanCard/TRQRPDCardScanOverlayView.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInConstants.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewQuery.h"
#include "tests/TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDScreenTestSupport.h"
#include "tests/platform/ui/UITestFixture.h"
#include "tests/support/RunLoopHelpers.h"
#include "tests/support/ScriptedCardScanner.h"

namespace {

namespace ui = platform::ui;
using Card = std::shared_ptr<const ui::ScannedCard>;

// Screen 8 pushed through a coordinator of its own over an SDK window, above
// a first express screen, with the host's scanner scripted and analytics on
// and recorded.
class ScanCardScreenTest : public uitest::UITest {
protected:
    // The storyboards are registered before a screen is shown, and the window is given to the
    // navigation before the first push. Screen 4 becomes the root, so depth is 1 before the
    // scanner opens and 2 while it is on top.
    void SetUp() override {
        UITest::SetUp();
        TRQRPDNavigation::registerStoryboards();
        sdkWindow = TRQWindow::create(ui::Screen::main().bounds());
        sdkWindow->makeKeyAndVisible();
        navigation->setUpWindow(sdkWindow);
        navigation->showScreen(4, {});
        testsupport::drainMain();
    }
    void TearDown() override {
        // Queued navigation work runs while the window still exists; the window then goes before
        // the base fixture cleans up.
        testsupport::drainMain();
        sdkWindow.reset();
        UITest::TearDown();
    }

    std::shared_ptr<ui::NavigationController> root() const {
        return std::dynamic_pointer_cast<ui::NavigationController>(sdkWindow->rootViewController());
    }
    // Null when the top screen is of another kind, so asserting on it also proves that the scanner
    // screen is the one showing.
    std::shared_ptr<TRQRPDScanCardVC> top() const {
        return root() ? std::dynamic_pointer_cast<TRQRPDScanCardVC>(root()->topViewController()) : nullptr;
    }
    // Zero means there is no navigation root, which keeps it apart from the 1 of a popped scanner.
    std::size_t depth() const { return root() ? root()->viewControllers().size() : 0; }

    // Opens the scanner as the card form does, with a callback that records
    // the cards it gets.
    std::shared_ptr<TRQRPDScanCardVC> openScanner() {
        // The callback has to be wrapped in a shared_ptr of exactly this block type, since the
        // screen turns down a bare one.
        navigation->showScreen(8, std::make_shared<TRQRPDScanCardCompletionBlock>(
                                      [this](Card card) { delivered.push_back(std::move(card)); }));
        return top();
    }

    // Declared first, so the scripted scanner is in place before the window and navigation are
    // built and stays until they are destroyed.
    testsupport::ScopedCardScanner scanner;
    std::shared_ptr<TRQWindow> sdkWindow;
    std::shared_ptr<TRQRPDNavigation> navigation = std::make_shared<TRQRPDNavigation>();
    std::vector<Card> delivered;
    rpdtest::PageViewRecorder pageViews;
};

TEST_F(ScanCardScreenTest, TheScannersViewIsSetUpUnderTheDimmedOverlayWithTheScreensTexts) {
    const auto screen = openScanner();
    ASSERT_TRUE(screen) << "pushed at once, before the main queue runs";
    EXPECT_EQ(depth(), 2u);
    EXPECT_EQ(screen->navigationItem()->title(), TRQUtils::localizedStringForKey("trq_rpd_scancard_title"));
    const auto label = ui::findView<ui::Label>(sdkWindow, kTRQRPDAccessibilityIDScanCardAlignCardLabel);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), TRQUtils::localizedStringForKey("trq_rpd_scancard_aligncard_title"));

    const auto camera =
        ui::findView<testsupport::ScriptedCardScannerView>(sdkWindow, kTRQRPDAccessibilityIDScanCardScanView);
    ASSERT_TRUE(camera) << "the host's scanner view is on the screen";
    EXPECT_EQ(camera, scanner.latest());
    EXPECT_EQ(screen->scanView(), camera);
    EXPECT_TRUE(camera->clipsToBounds());
    EXPECT_EQ(camera->layer().borderWidth(), 1.0);
    // The cast gives the address of the delegate part of the screen, which can differ from the
    // address of the screen object itself.
    EXPECT_EQ(camera->delegate().get(), static_cast<ui::CardScannerViewDelegate*>(screen.get()));
    EXPECT_TRUE(camera->hideLogo());
    EXPECT_EQ(camera->scanInstructions(), std::string());
    EXPECT_FALSE(camera->allowFreelyRotatingCardGuide());
    EXPECT_EQ(camera->guideColor(), ui::Color::whiteColor());
    const auto overlay = std::dynamic_pointer_cast<TRQRPDCardScanOverlayView>(camera->scanOverlayView());
    ASSERT_TRUE(overlay);
    // The overlay's frame equals the camera's bounds, so the clear window is computed for exactly
    // the area the camera fills.
    EXPECT_EQ(overlay->frame(), camera->bounds());
    EXPECT_EQ(overlay->superview(), camera);

    EXPECT_EQ(screen->supportedInterfaceOrientations(), ui::kInterfaceOrientationMaskPortrait)
        << "the device may turn; the screen stays in portrait";
    // Screen 4 records the first page view during set-up, before the scanner records its own.
    EXPECT_EQ(pageViews.pages(), (std::vector<std::string>{kSignInName, kScanName})) << "the sign-in root first";
}

TEST_F(ScanCardScreenTest, TheFirstScannedCardIsHandedOnOnceUnchangedAndTheScreenPopsAnimated) {
    const auto screen = openScanner();
    ASSERT_TRUE(screen);
    const auto camera = scanner.latest();
    ASSERT_TRUE(camera);
    // The delivery and the pop are checked without draining the main queue, so both must happen
    // inside the scan call.
    const auto card = camera->scan("4111 1111 1111 1111", 3, 2029);
    ASSERT_EQ(delivered.size(), 1u);
    // Compares pointers, not contents: a copy with the same number and date would fail.
    EXPECT_EQ(delivered[0], card) << "the scanner's own object, unread";
    EXPECT_EQ(screen->scanedCardInfo(), card);
    EXPECT_EQ(depth(), 1u);
    ASSERT_TRUE(root());
    EXPECT_EQ(root()->operations().back().kind, ui::NavigationController::Operation::Kind::Pop);
    EXPECT_TRUE(root()->operations().back().animated);

    // The scanner reads the card again while the screen leaves.
    camera->scan("5500 0000 0000 0004", 4, 2030);
    testsupport::drainMain();
    EXPECT_EQ(delivered.size(), 1u) << "handed on once";
    EXPECT_EQ(depth(), 1u) << "the screen below stays";
}

// The screen does not judge what was read. Missing numbers, impossible months and extreme years go
// to the callback as they are, and checking them is left to the form.
TEST_F(ScanCardScreenTest, ACardTheScannerMisreadIsPassedOnAsItIs) {
    const struct {
        const char* name;
        std::optional<std::string> number;
        std::int64_t month;
        std::int64_t year;
    } cases[] = {
        {"no number", std::nullopt, 3, 2029},
        {"empty number", std::string(), 3, 2029},
        {"month 0", "4111111111111111", 0, 2029},
        {"month 13", "4111111111111111", 13, 2029},
        {"two-digit year", "4111111111111111", 3, 29},
        {"five-digit year", "4111111111111111", 3, 20290},
        {"negative values", "4111111111111111", -1, std::numeric_limits<std::int64_t>::min()},
        {"letters", "41x1-????", 12, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each row so that a count of 1 means this row's card. The pop at the end of a
        // row brings the depth back to 1 for the next opening.
        delivered.clear();
        ASSERT_TRUE(openScanner());
        // Each opening makes a new scanner view, so the latest one is asked for again and not kept
        // across rows.
        const auto card = scanner.latest()->scan(c.number, c.month, c.year);
        ASSERT_EQ(delivered.size(), 1u);
        EXPECT_EQ(delivered[0], card);
        EXPECT_EQ(depth(), 1u);
    }

    delivered.clear();
    ASSERT_TRUE(openScanner());
    // A null card still counts as a delivery: the callback runs once with null and the screen
    // pops.
    scanner.latest()->reportScannedCard(nullptr);
    ASSERT_EQ(delivered.size(), 1u) << "a scan without a card is handed on for the form to ignore";
    EXPECT_FALSE(delivered[0]);
    EXPECT_EQ(depth(), 1u);
}

TEST_F(ScanCardScreenTest, WithoutACallbackTheCardIsDroppedAndTheScreenStillPops) {
    // An empty parameter opens the screen without a callback, and a scan must then close it
    // without calling anything.
    navigation->showScreen(8, {});
    ASSERT_TRUE(top());
    EXPECT_FALSE(top()->scanCardCompletionBlock());
    scanner.latest()->scan("4111111111111111", 3, 2029);
    EXPECT_EQ(depth(), 1u);

    // Here the parameter does hold a pointer of the right type, but a null one, so the type check
    // alone does not prove that there is a callback to call.
    navigation->showScreen(8, std::shared_ptr<TRQRPDScanCardCompletionBlock>());
    ASSERT_TRUE(top());
    scanner.latest()->scan("4111111111111111", 3, 2029);
    EXPECT_EQ(depth(), 1u) << "an empty callback object counts as none";
}

TEST_F(ScanCardScreenTest, GoingBackBeforeAScanLeavesWithoutTheCallback) {
    // Held weakly, so the test itself does not keep the screen alive and the expiry check below
    // means something.
    std::weak_ptr<TRQRPDScanCardVC> screen = openScanner();
    ASSERT_FALSE(screen.expired());
    const auto back = ui::findView<ui::Button>(sdkWindow, ui::NavigationBar::kBackButtonIdentifier);
    ASSERT_TRUE(back);
    ASSERT_TRUE(back->tap());
    // Work queued by the tap may still hold the screen, so it runs before the check that the
    // screen is gone.
    testsupport::drainMain();
    EXPECT_EQ(depth(), 1u);
    EXPECT_TRUE(screen.expired()) << "nothing keeps the screen or its scanner";
    EXPECT_TRUE(delivered.empty());
}

TEST_F(ScanCardScreenTest, EachAppearanceRecordsThePageView) {
    ASSERT_TRUE(openScanner());
    ASSERT_TRUE(root());
    // Covering the scanner with a plain screen and uncovering it makes it appear a second time,
    // which gives the second scan entry. Neither step is animated.
    root()->pushViewController(ui::ViewController::create(), false);
    root()->popViewController(false);
    EXPECT_EQ(pageViews.pages(), (std::vector<std::string>{kSignInName, kScanName, kScanName}));
}

TEST_F(ScanCardScreenTest, WithoutAHostScannerTheScreenShowsItsTextAndNoCamera) {
    // Removed before the screen opens, because the screen gets its scanner view while it is being
    // set up.
    ui::CardScannerRegistry::removeScanner();
    const auto screen = openScanner();
    ASSERT_TRUE(screen);
    EXPECT_FALSE(screen->scanView());
    EXPECT_FALSE(ui::findViewByAccessibilityIdentifier(sdkWindow, kTRQRPDAccessibilityIDScanCardScanView));
    const auto label = ui::findView<ui::Label>(sdkWindow, kTRQRPDAccessibilityIDScanCardAlignCardLabel);
    ASSERT_TRUE(label);
    EXPECT_FALSE(label->text().empty());
}

TEST(TRQRPDScanCardVC, ItsParameterIsItsCallbackAndNothingElse) {
    const auto screen = TRQRPDScanCardVC::instantiate();
    // The parameter's type must match exactly: a shared function of another signature is refused,
    // and so is the right block passed by value. A refusal returns false and leaves the callback
    // unset.
    EXPECT_FALSE(screen->setScreenParameter(std::make_shared<std::function<void()>>([] {})));
    EXPECT_FALSE(screen->setScreenParameter(TRQRPDScanCardCompletionBlock([](Card) {})))
        << "a callback not held by a shared_ptr";
    EXPECT_FALSE(screen->scanCardCompletionBlock());
    // An empty parameter is accepted, as it means that the screen is opened without a callback.
    EXPECT_TRUE(screen->setScreenParameter({}));
    int calls = 0;
    EXPECT_TRUE(
        screen->setScreenParameter(std::make_shared<TRQRPDScanCardCompletionBlock>([&](const Card&) { ++calls; })));
    ASSERT_TRUE(screen->scanCardCompletionBlock());
    // The stored block is the one that was passed in: calling it with a null card raises the count
    // from 0 to 1.
    screen->scanCardCompletionBlock()(nullptr);
    EXPECT_EQ(calls, 1);
}

}  // namespace
