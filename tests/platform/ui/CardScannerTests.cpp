/*
 * Tests how a host application's card scanner is registered, created and listened to, and how the
 * scanner view treats its settings and overlay. A factory registered under a fixed class name
 * makes the views, and each view reports the cards it reads to a delegate it does not own.
 * Registration is process-wide state, so the tests that touch it remove what they added or start
 * by removing what may be there.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/ui/CardScannerRegistry.h"
#include "platform/ui/CardScannerView.h"
#include "platform/ui/ViewClassRegistry.h"
#include "tests/platform/ui/UITestFixture.h"
#include "tests/support/ScriptedCardScanner.h"

namespace {

namespace ui = platform::ui;

// Keeps the reports in order. The cards are shared, so they can be compared by identity later; the
// views are plain pointers, used just to compare addresses.
class RecordingDelegate : public ui::CardScannerViewDelegate {
public:
    void cardScannerViewDidScanCard(ui::CardScannerView& view, std::shared_ptr<const ui::ScannedCard> card) override {
        views.push_back(&view);
        cards.push_back(std::move(card));
    }
    std::vector<ui::CardScannerView*> views;
    std::vector<std::shared_ptr<const ui::ScannedCard>> cards;
};

using CardScannerTest = uitest::UITest;

TEST_F(CardScannerTest, WithoutAHostScannerThereIsNone) {
    // An earlier test may have left a scanner registered, so the empty state is created here and
    // not assumed.
    ui::CardScannerRegistry::removeScanner();
    EXPECT_FALSE(ui::CardScannerRegistry::isAvailable());
    EXPECT_FALSE(ui::CardScannerRegistry::makeScannerView());
}

TEST_F(CardScannerTest, TheHostsScannerIsFoundByItsClassNameAndMakesANewViewEachTime) {
    {
        // The scanner is registered for as long as this object lives; the check after the closing
        // brace depends on it.
        testsupport::ScopedCardScanner scanner;
        EXPECT_TRUE(ui::CardScannerRegistry::isAvailable());
        EXPECT_TRUE(ui::ViewClassRegistry::hasClass(ui::kCardScannerViewClassName));
        const auto first = ui::CardScannerRegistry::makeScannerView();
        const auto second = ui::CardScannerRegistry::makeScannerView();
        ASSERT_TRUE(first);
        EXPECT_NE(first, second);
        // The registry hands out the base type, and the cast shows that the object really came
        // from the scoped scanner's factory.
        EXPECT_TRUE(std::dynamic_pointer_cast<testsupport::ScriptedCardScannerView>(first));
        EXPECT_EQ(scanner.madeCount(), 2u);
    }
    EXPECT_FALSE(ui::CardScannerRegistry::isAvailable()) << "removed with the scope";

    ui::CardScannerRegistry::registerScanner([] { return std::make_shared<ui::CardScannerView>(); });
    // This comes right after a working factory, so it shows that an empty one replaces it instead
    // of being ignored.
    ui::CardScannerRegistry::registerScanner(nullptr);
    EXPECT_FALSE(ui::CardScannerRegistry::isAvailable()) << "an empty factory removes the scanner";
}

TEST_F(CardScannerTest, AClassOfThatNameThatIsNoScannerMakesNone) {
    // The name is registered directly in the view class registry with a factory for a plain view.
    // Finding a class under that name is thus not enough: a view of the wrong type gives null.
    ui::ViewClassRegistry::registerClass(ui::kCardScannerViewClassName, [] { return ui::View::create(); });
    EXPECT_FALSE(ui::CardScannerRegistry::makeScannerView());
    ui::CardScannerRegistry::removeScanner();
}

TEST_F(CardScannerTest, EveryCardReadReachesTheDelegateWhileItLives) {
    auto view = std::make_shared<testsupport::ScriptedCardScannerView>();
    // This read leaves no trace: the delegate set afterwards ends up with three cards, not four.
    view->scan("4111111111111111", 3, 2029);  // no delegate yet: dropped

    auto delegate = std::make_shared<RecordingDelegate>();
    view->setDelegate(delegate);
    const auto first = view->scan("4111111111111111", 3, 2029);
    // No number, month 13 and year 0 still reach the delegate, and so does a null card below: the
    // view passes on what was read without judging it.
    const auto second = view->scan(std::nullopt, 13, 0);
    view->reportScannedCard(nullptr);
    ASSERT_EQ(delegate->cards.size(), 3u);
    EXPECT_EQ(delegate->cards[0], first) << "the scanner's own object";
    EXPECT_EQ(delegate->cards[1], second);
    EXPECT_FALSE(delegate->cards[2]);
    EXPECT_EQ(delegate->views[0], view.get());

    std::weak_ptr<RecordingDelegate> gone = delegate;
    delegate.reset();
    EXPECT_TRUE(gone.expired()) << "the view does not own its delegate";
    // Nobody is listening any more, so this read has to pass without touching the destroyed
    // delegate.
    view->scan("4111111111111111", 3, 2029);
}

TEST_F(CardScannerTest, TheSettingsStartAtTheScannersOwnAndTheOverlayIsTheTopSubview) {
    const auto view = std::make_shared<ui::CardScannerView>(ui::Rect(0, 0, 300, 200));
    EXPECT_FALSE(view->hideLogo());
    EXPECT_FALSE(view->scanInstructions());
    EXPECT_TRUE(view->allowFreelyRotatingCardGuide());

    // An ordinary subview goes in first, so that finding the overlay last in the list shows it was
    // put on top and not just that it is the single child.
    view->addSubview(ui::View::create());
    const auto overlay = ui::View::create(view->bounds());
    view->setScanOverlayView(overlay);
    EXPECT_EQ(view->subviews().back(), overlay);
    const auto replacement = ui::View::create(view->bounds());
    view->setScanOverlayView(replacement);
    EXPECT_FALSE(overlay->superview()) << "the earlier overlay leaves";
    EXPECT_EQ(view->scanOverlayView(), replacement);
    // Null takes the overlay out of the view and leaves none set.
    view->setScanOverlayView(nullptr);
    EXPECT_FALSE(replacement->superview());
    EXPECT_FALSE(view->scanOverlayView());
}

}  // namespace
