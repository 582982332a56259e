/*
 * Pins down the order in which view controllers are told about loading, appearing and changing
 * parents. Each RecordingController appends its hooks to one log that a test shares among its
 * controllers, so the order between controllers is checked as well. A test puts a controller or a
 * navigation stack in the fixture's window, clears the log, makes one change and compares the
 * whole log, which makes an extra, missing or swapped call fail. Further tests cover refused
 * changes, presentation chains and the navigation bar.
 */
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/foundation/InternalException.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "tests/platform/ui/UITestFixture.h"

namespace {

using namespace platform::ui;
using ::testing::ElementsAre;
using Log = std::vector<std::string>;

// The overrides only write to the log. Since entries are compared as exact strings, a change to
// their form breaks the expectations in all tests that read the log.
class RecordingController : public ViewController {
public:
    RecordingController(std::string name, std::shared_ptr<Log> log) : name_(std::move(name)), log_(std::move(log)) {}

    void viewDidLoad() override { add("load"); }
    void viewWillAppear(bool animated) override { add("willAppear", animated); }
    void viewDidAppear(bool animated) override { add("didAppear", animated); }
    void viewWillDisappear(bool animated) override { add("willDisappear", animated); }
    void viewDidDisappear(bool animated) override { add("didDisappear", animated); }
    // A null parent means the controller is leaving its container, so the same hook is logged
    // under another name.
    void willMoveToParentViewController(const std::shared_ptr<ViewController>& parent) override {
        add(parent ? "willMove" : "willLeave");
    }
    void didMoveToParentViewController(const std::shared_ptr<ViewController>& parent) override {
        add(parent ? "didMove" : "didLeave");
    }

private:
    // An animated call gets a star: controller "B" with "willAppear" gives "B.willAppear*", or
    // "B.willAppear" without animation. Hooks that have no animated flag use the default and never
    // carry a star.
    void add(const std::string& what, bool animated = false) {
        log_->push_back(name_ + "." + what + (animated ? "*" : ""));
    }

    std::string name_;
    std::shared_ptr<Log> log_;
};

class LifecycleTest : public uitest::UITest {
protected:
    std::shared_ptr<RecordingController> make(const std::string& name) {
        return std::make_shared<RecordingController>(name, log);
    }

    // GoogleTest builds a new fixture for each test, so the log starts empty. make hands the same
    // pointer to each controller.
    std::shared_ptr<Log> log = std::make_shared<Log>();
};

TEST_F(LifecycleTest, PushAndPopRunTheHooksInThePlatformOrderAndLoadOnce) {
    auto a = make("A");
    auto b = make("B");
    auto nav = NavigationController::create(a);
    window->setRootViewController(nav);
    EXPECT_THAT(*log, ElementsAre("A.willMove", "A.didMove", "A.load", "A.willAppear", "A.didAppear"));

    log->clear();
    nav->pushViewController(b, true);
    // The parent hooks enclose the transition: willMove comes before the view loads and didMove
    // after everything else. Between them the two controllers alternate, the old one going first
    // in each pair.
    EXPECT_THAT(*log, ElementsAre("B.willMove", "B.load", "A.willDisappear*", "B.willAppear*", "A.didDisappear*",
                                  "B.didAppear*", "B.didMove"));
    EXPECT_EQ(nav->topViewController(), b);
    EXPECT_EQ(b->navigationController(), nav);
    EXPECT_EQ(b->view()->window(), window);

    log->clear();
    EXPECT_EQ(nav->popViewController(false), b);
    // The pop mirrors the push, with B now the one that disappears and A the one that appears. A
    // is not loaded again, as its view was kept while it was covered.
    EXPECT_THAT(*log, ElementsAre("B.willLeave", "B.willDisappear", "A.willAppear", "B.didDisappear", "A.didAppear",
                                  "B.didLeave"));
    EXPECT_EQ(b->parentViewController(), nullptr);
    EXPECT_EQ(b->view()->window(), nullptr);

    log->clear();
    nav->pushViewController(b, false);  // the same controller again: its view is loaded already
    EXPECT_THAT(*log, ElementsAre("B.willMove", "A.willDisappear", "B.willAppear", "A.didDisappear", "B.didAppear",
                                  "B.didMove"));

    // The weak pointer watches B without owning it. Once b is reset, the stack holds the last
    // reference, and the pointer returned by the pop is dropped at the end of its statement.
    std::weak_ptr<ViewController> popped = b;
    b.reset();
    nav->popViewController(true);
    EXPECT_TRUE(popped.expired()) << "a popped controller is owned by nobody";
    EXPECT_EQ(nav->popViewController(true), nullptr) << "the root stays";
}

TEST_F(LifecycleTest, StackChangesAreOneTransitionEachAndRecorded) {
    auto a = make("A");
    auto b = make("B");
    auto c = make("C");
    auto nav = NavigationController::create(a);
    window->setRootViewController(nav);
    log->clear();

    // Two controllers are added but only one transition runs, from A to C. B gets its parent
    // hooks, yet no appearance hooks and no view.
    nav->setViewControllers({a, b, c}, true);
    // B joins without ever appearing: only the new top does.
    EXPECT_THAT(*log, ElementsAre("B.willMove", "C.willMove", "C.load", "A.willDisappear*", "C.willAppear*",
                                  "A.didDisappear*", "C.didAppear*", "B.didMove", "C.didMove"));
    EXPECT_FALSE(b->isViewLoaded());

    log->clear();
    // The removed controllers come back in stack order, bottom first. Both leave the parent, but
    // only C was on screen, so only C disappears.
    EXPECT_THAT(nav->popToViewController(a, false), ElementsAre(b, c));
    EXPECT_THAT(*log, ElementsAre("B.willLeave", "C.willLeave", "C.willDisappear", "A.willAppear", "C.didDisappear",
                                  "A.didAppear", "B.didLeave", "C.didLeave"));

    nav->pushViewController(b, true);
    EXPECT_THAT(nav->popToRootViewController(true), ElementsAre(b));
    // With the root already on top there is nothing to remove: the result is empty and no
    // operation is recorded.
    EXPECT_THAT(nav->popToRootViewController(true), ElementsAre());

    using Kind = NavigationController::Operation::Kind;
    // An entry holds the kind, the animated flag and the stack's depth afterwards. Creating the
    // controller with a root counts as the first SetViewControllers, with depth 1, and pushing B
    // over A later gives 2.
    EXPECT_THAT(nav->operations(), ElementsAre(NavigationController::Operation{Kind::SetViewControllers, false, 1},
                                               NavigationController::Operation{Kind::SetViewControllers, true, 3},
                                               NavigationController::Operation{Kind::PopTo, false, 1},
                                               NavigationController::Operation{Kind::Push, true, 2},
                                               NavigationController::Operation{Kind::PopToRoot, true, 1}));
}

// Four misuses are tried: pushing a controller already on the stack, pushing a navigation
// controller, popping to a controller that is not on the stack, and setting a list with a
// duplicate.
TEST_F(LifecycleTest, MisusedStacksThrowAsThePlatformRaises) {
    auto a = make("A");
    auto nav = NavigationController::create(a);
    EXPECT_THROW(nav->pushViewController(a, false), platform::InternalException);
    EXPECT_THROW(nav->pushViewController(NavigationController::create(), false), platform::InternalException);
    EXPECT_THROW(nav->popToViewController(make("stranger"), false), platform::InternalException);
    EXPECT_THROW(nav->setViewControllers({a, make("B"), a}), platform::InternalException);
    EXPECT_THAT(nav->viewControllers(), ElementsAre(a)) << "a refused change leaves the stack alone";
}

TEST_F(LifecycleTest, FullScreenPresentationHidesThePresenterOthersDoNot) {
    auto a = make("A");
    window->setRootViewController(a);
    auto p = make("P");
    p->setModalPresentationStyle(ModalPresentationStyle::FullScreen);
    log->clear();

    ASSERT_TRUE(p->isViewLoaded() == false);
    EXPECT_TRUE(a->present(p, true, [this] { log->push_back("presented"); }));
    // Unlike in a push, the new controller's didAppear comes before the old one's didDisappear.
    // The completion runs last, after all the hooks.
    EXPECT_THAT(*log, ElementsAre("P.load", "A.willDisappear*", "P.willAppear*", "P.didAppear*", "A.didDisappear*",
                                  "presented"));
    EXPECT_EQ(a->presentedViewController(), p);
    EXPECT_EQ(p->presentingViewController(), a);
    EXPECT_EQ(p->view()->superview(), window) << "the presented view lies over the window";
    EXPECT_TRUE(p->lastPresentationAnimated());

    log->clear();
    // Here the presented controller dismisses itself; the sheet below is dismissed by its
    // presenter. Both ways work.
    EXPECT_TRUE(p->dismiss(false, [this] { log->push_back("dismissed"); }));
    EXPECT_THAT(*log, ElementsAre("P.willDisappear", "A.willAppear", "P.didDisappear", "A.didAppear", "dismissed"));
    EXPECT_EQ(a->presentedViewController(), nullptr);
    EXPECT_EQ(p->view()->superview(), nullptr);

    auto sheet = make("S");
    // OverFullScreen leaves the presenter visible beneath, so A logs nothing when the sheet comes
    // or goes.
    sheet->setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
    log->clear();
    EXPECT_TRUE(a->present(sheet, true));
    EXPECT_TRUE(a->dismiss(true));
    EXPECT_THAT(*log, ElementsAre("S.load", "S.willAppear*", "S.didAppear*", "S.willDisappear*", "S.didDisappear*"));
}

// Refusals come in two kinds. A presentation that cannot happen now returns false and never runs
// its completion, while presenting a controller that already has a parent throws.
TEST_F(LifecycleTest, PresentationIsRefusedOrThrowsLikeThePlatform) {
    auto a = make("A");
    window->setRootViewController(a);
    bool ran = false;

    EXPECT_FALSE(make("offscreen")->present(make("X"), false, [&] { ran = true; }))
        << "a presenter whose view is in no window presents nothing";
    ASSERT_TRUE(a->present(make("first"), false));
    EXPECT_FALSE(a->present(make("second"), false, [&] { ran = true; })) << "one presentation at a time";
    EXPECT_FALSE(ran);
    EXPECT_TRUE(a->dismiss(false));
    EXPECT_FALSE(a->dismiss(false, [&] { ran = true; })) << "nothing left to dismiss";
    EXPECT_FALSE(ran);

    // Nothing is presented at this point, so the exception comes from the child's parent and not
    // from the limit of one presentation.
    auto nav = NavigationController::create(make("child"));
    EXPECT_THROW(a->present(nav->topViewController(), false), platform::InternalException);
}

TEST_F(LifecycleTest, AChildPresentsThroughItsRootAncestorAndCanDismissIt) {
    auto a = make("A");
    auto b = make("B");
    auto nav = NavigationController::create(a);
    window->setRootViewController(nav);
    nav->pushViewController(b, false);
    auto p = make("P");

    ASSERT_TRUE(b->present(p, true));
    // B asks, but its root ancestor becomes the presenter. B still reports P as its presented
    // controller, so either end of the hierarchy can find it.
    EXPECT_EQ(p->presentingViewController(), nav);
    EXPECT_EQ(b->presentedViewController(), p);
    EXPECT_EQ(nav->visibleViewController(), p);

    // The chain is now the navigation controller, P, then inner. Dismissing at the bottom must
    // clear both links and take inner's view out of the window.
    auto inner = NavigationController::create(make("Q"));
    ASSERT_TRUE(p->present(inner, false)) << "a presented controller presents the next one";
    ASSERT_TRUE(nav->dismiss(false)) << "dismissing the first presenter removes the whole chain";
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    EXPECT_EQ(p->presentedViewController(), nullptr);
    EXPECT_EQ(inner->view()->window(), nullptr);
}

TEST_F(LifecycleTest, TheWindowsVisibilityAndRootDriveAppearance) {
    auto a = make("A");
    auto b = make("B");
    window->setHidden(true);
    window->setRootViewController(a);
    EXPECT_THAT(*log, ElementsAre("A.load"))
        << "the root's view joins the window, but nothing appears while it is hidden";

    // Showing and hiding the window gives one full appear pair and one full disappear pair,
    // without loading the view again.
    window->setHidden(false);
    window->setHidden(true);
    EXPECT_THAT(*log, ElementsAre("A.load", "A.willAppear", "A.didAppear", "A.willDisappear", "A.didDisappear"));

    window->setHidden(false);
    log->clear();
    window->setRootViewController(b);
    // Swapping the root uses the same alternating order as a push. The new view loads first and is
    // resized to the window's bounds.
    EXPECT_THAT(*log, ElementsAre("B.load", "A.willDisappear", "B.willAppear", "A.didDisappear", "B.didAppear"));
    EXPECT_EQ(a->view()->superview(), nullptr);
    EXPECT_EQ(b->view()->frame(), window->bounds());
}

TEST_F(LifecycleTest, TheNavigationBarShowsTheTopItemAndItsBackButtonPops) {
    auto a = make("A");
    a->setTitle("Sign-In");
    auto nav = NavigationController::create(a);
    window->setRootViewController(nav);
    auto b = make("B");
    nav->pushViewController(b, false);
    auto bar = nav->navigationBar();
    ASSERT_NE(bar->backButton(), nullptr);
    // The back button takes its title from the controller underneath, not from the one on top.
    // That is why the next step sets the back item on A to change what is shown over B.
    EXPECT_EQ(bar->backButton()->displayedTitle(), "Sign-In");

    a->navigationItem()->setBackBarButtonItem(BarButtonItem::withTitle("Back", BarButtonItem::Style::Plain));
    EXPECT_EQ(bar->backButton()->displayedTitle(), "Back") << "the bar follows item changes";

    auto custom = Button::create();
    custom->setAccessibilityIdentifier("custom-back");
    bool tapped = false;
    custom->addAction([&](Control&) { tapped = true; }, ControlEvents::TouchUpInside);
    b->navigationItem()->setLeftBarButtonItems(
        {BarButtonItem::withSystemItem(BarButtonItem::SystemItem::FixedSpace), BarButtonItem::withCustomView(custom)});
    EXPECT_EQ(bar->backButton(), nullptr) << "left items replace the back button";
    // Entry 0 is the fixed space, so the custom button's item is entry 1. Tapping the item must
    // reach the button's own TouchUpInside action.
    EXPECT_TRUE(b->navigationItem()->leftBarButtonItems()[1]->tap());
    EXPECT_TRUE(tapped);

    // An empty list brings the back button back. Its tap pops with animation, which the last
    // recorded operation shows.
    b->navigationItem()->setLeftBarButtonItems({});
    ASSERT_TRUE(bar->backButton()->tap());
    EXPECT_EQ(nav->topViewController(), a);
    EXPECT_TRUE(nav->operations().back().animated);
}

}  // namespace
