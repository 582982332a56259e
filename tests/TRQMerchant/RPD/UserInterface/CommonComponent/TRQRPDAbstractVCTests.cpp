/*
 * Checks the behaviour that screens inherit from TRQRPDAbstractVC by driving small recording
 * subclasses and looking at what they leave behind: hook names, insets, bar items, alerts and the
 * navigation stack. Most tests show a screen in the fixture's window, act on it or on the
 * simulated keyboard, and then read the result. Alerts and pushes are queued on the main queue, so
 * a test has to drain that queue before it can see them. Tests about a screen that has gone must
 * clear both the window's root and their own pointer, since either would keep it alive.
 */
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDAbstractVC.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "TRQMerchant/Checkout/UserInterface/TRQWindow.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDCommonComponentConstants.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDNavigation.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDTopBarVM.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInFeatureVM.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "tests/TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDScreenTestSupport.h"
#include "tests/platform/ui/UITestFixture.h"
#include "tests/support/RunLoopHelpers.h"

namespace {

using platform::ui::EdgeInsets;
using Titles = std::vector<std::string>;

// Expected wording is looked up by key, so the tests compare against the string table and hold
// whatever the wording or language is.
std::string text(const char* key) { return TRQUtils::localizedStringForKey(key); }

// A screen as the express screens are written: it takes a sign-in view
// model (or its feature subclass), runs the set-up after the base loading
// and records the hooks.
class RecordingScreen : public TRQRPDAbstractVC {
public:
    void viewDidLoad() override {
        TRQRPDAbstractVC::viewDidLoad();
        // Read once, while the view loads, so a test that wants no set-up has to clear the flag
        // before anything touches the view.
        if (runsSetUp) {
            setupUIConfiguration();
        }
    }
    // Each hook appends its own name, so the vector shows the order of the calls as well as a hook
    // that was skipped or ran twice.
    void setupTextFieldDelegates() override { hooks.push_back("delegates"); }
    void configureTextFieldKeyboardStyle() override { hooks.push_back("keyboard"); }
    void populateLocalizedStaticContents() override { hooks.push_back("texts"); }
    void enableAccessibility() override { hooks.push_back("accessibility"); }

    bool setScreenParameter(const std::any& params) override {
        // The first type is the kind to store, the second a subclass that may also arrive. The
        // result is false for a parameter of another kind, and viewModel_ then keeps its old
        // value; an empty parameter gives true and also changes nothing.
        return takeViewModel<TRQRPDSignInVM, TRQRPDSignInFeatureVM>(params, viewModel_);
    }
    const std::shared_ptr<TRQRPDSignInVM>& viewModel() const { return viewModel_; }

    // Passed as a member function pointer to setBackButtonWithAction; the counter shows how many
    // taps reached the screen.
    void goBack() { ++backs; }

    bool runsSetUp = true;
    std::vector<std::string> hooks;
    int backs = 0;

private:
    std::shared_ptr<TRQRPDSignInVM> viewModel_;
};

class TRQRPDAbstractVCTest : public uitest::UITest {
protected:
    // A recording screen shown in the test window, its view loaded.
    std::shared_ptr<RecordingScreen> shownScreen() {
        // The window gets its own hold on the screen besides the returned pointer. Loading the
        // view here means that the hooks have already run, and the view exists, when a test
        // receives the screen.
        auto screen = std::make_shared<RecordingScreen>();
        rpdtest::showInWindow(window, {screen});
        screen->loadViewIfNeeded();
        return screen;
    }
};

TEST_F(TRQRPDAbstractVCTest, ANewScreenStaysInTheStackAndHasTheFormTheme) {
    const auto screen = std::make_shared<RecordingScreen>();
    EXPECT_TRUE(screen->keepInNavigationStack());
    ASSERT_TRUE(screen->rpdTheme());
    EXPECT_EQ(screen->rpdTheme()->buttonCornerRadius(), 5);
    EXPECT_EQ(screen->rpdTheme()->disabledBackgroundColor(), platform::ui::Color::lightGrayColor());
    EXPECT_EQ(screen->rpdTheme()->textFieldTintColor(), platform::ui::Color::clearColor());
    screen->setKeepInNavigationStack(false);
    EXPECT_FALSE(screen->keepInNavigationStack());
}

TEST_F(TRQRPDAbstractVCTest, TheSetUpRunsTheHooksInOrderOnlyWhenTheScreenAsksForIt) {
    const auto screen = shownScreen();
    // The whole vector is compared, so a set-up that ran twice would fail here as surely as one in
    // the wrong order.
    EXPECT_EQ(screen->hooks, (Titles{"delegates", "keyboard", "texts", "accessibility"}));

    auto quiet = std::make_shared<RecordingScreen>();
    quiet->runsSetUp = false;
    quiet->loadViewIfNeeded();
    EXPECT_TRUE(quiet->hooks.empty()) << "the base loading does not run the set-up";
}

TEST_F(TRQRPDAbstractVCTest, TheViewModelParameterIsTakenOnlyWhenItIsOfTheScreensKind) {
    const auto screen = std::make_shared<RecordingScreen>();
    // The braces make an empty std::any, which counts as success although no view model is stored.
    EXPECT_TRUE(screen->setScreenParameter({})) << "no parameter: nothing to take";
    EXPECT_FALSE(screen->viewModel());

    const auto plain = TRQRPDSignInVM::init();
    EXPECT_TRUE(screen->setScreenParameter(plain));
    EXPECT_EQ(screen->viewModel(), plain);

    const auto feature = TRQRPDSignInFeatureVM::init();
    EXPECT_TRUE(screen->setScreenParameter(feature)) << "the feature subclass, as the creators make it";
    EXPECT_EQ(screen->viewModel(), feature);

    const auto asBase = TRQRPDSignInFeatureVM::init();
    // A std::any matches the exact static type it holds, so a pointer to the base class is a
    // separate case from the two above: it has to be taken out as the base and then cast down to
    // the screen's kind.
    EXPECT_TRUE(screen->setScreenParameter(std::shared_ptr<TRQRPDBaseVM>(asBase)));
    EXPECT_EQ(screen->viewModel(), asBase);

    // Four ways to be wrong: another view model under its own type, the same kind behind the base
    // pointer, a pointer to something unrelated, and a plain number. asBase from the step above
    // must survive each of them.
    for (const std::any& wrong :
         {std::any(TRQRPDTopBarVM::init()), std::any(std::shared_ptr<TRQRPDBaseVM>(TRQRPDTopBarVM::init())),
          std::any(std::make_shared<std::string>("x")), std::any(42)}) {
        EXPECT_FALSE(screen->setScreenParameter(wrong));
        EXPECT_EQ(screen->viewModel(), asBase) << "a parameter of another kind changes nothing";
    }
    // With a view model already stored, an empty parameter does not clear it.
    EXPECT_TRUE(screen->setScreenParameter({}));
    EXPECT_EQ(screen->viewModel(), asBase);
}

// --- Keyboard

TEST_F(TRQRPDAbstractVCTest, TheScrollViewsBottomInsetFollowsTheKeyboard) {
    const auto screen = shownScreen();
    auto scroll = std::make_shared<platform::ui::ScrollView>(platform::ui::Rect{0, 0, 375, 667});
    screen->view()->addSubview(scroll);
    screen->setScrollView(scroll);
    // Four different values show which side is written: only the third, the bottom, may change.
    scroll->setContentInset({10, 2, 0, 3});

    // The keyboard starts at y 400 and is 267 high, so it ends at 667, the lower edge of the
    // scroll view, and the bottom inset becomes 267. The indicator insets were not set by the
    // test, yet they take the top, left and right of the content inset too.
    platform::ui::Keyboard::shared().simulateShow({0, 400, 375, 267});
    EXPECT_EQ(scroll->contentInset(), (EdgeInsets{10, 2, 267, 3}));
    EXPECT_EQ(scroll->scrollIndicatorInsets(), (EdgeInsets{10, 2, 267, 3}));

    platform::ui::Keyboard::shared().simulateHide();
    EXPECT_EQ(scroll->contentInset(), (EdgeInsets{10, 2, 0, 3}));
    EXPECT_EQ(scroll->scrollIndicatorInsets(), (EdgeInsets{10, 2, 0, 3}));
}

TEST_F(TRQRPDAbstractVCTest, ANoticeWithoutAnEndFrameLeavesTheInsetsAndNoInsetIsNegative) {
    const auto screen = shownScreen();
    auto scroll = std::make_shared<platform::ui::ScrollView>();
    screen->setScrollView(scroll);
    // 120 is neither zero nor a keyboard height used here, so a handler that wrote anything for a
    // bad notice would be noticed.
    scroll->setContentInset({0, 0, 120, 0});

    auto& centre = platform::NotificationCenter::defaultCenter();
    // The notices are posted directly to choose their contents: null, an empty object, an object
    // with an unrelated key, and the right key with a value that is not a frame. Each must be
    // passed over without touching the inset.
    for (const nlohmann::json& info : {nlohmann::json(nullptr), nlohmann::json::object(), nlohmann::json{{"other", 1}},
                                       nlohmann::json{{platform::ui::kKeyboardFrameEndUserInfoKey, "not a frame"}}}) {
        centre.post(platform::ui::kKeyboardWillChangeFrameNotification, nullptr, info);
        EXPECT_EQ(scroll->contentInset().bottom, 120) << info.dump();
    }

    // A frame that ends below the screen: the keyboard is gone, not "minus".
    platform::ui::Keyboard::shared().simulateShow({0, 800, 375, 216});
    // The bottom was still 120 before this notice, so zero shows that the frame was handled and
    // limited at zero, not ignored.
    EXPECT_EQ(scroll->contentInset().bottom, 0);
}

TEST_F(TRQRPDAbstractVCTest, WithoutAScrollViewOrOnceTheScreenIsGoneKeyboardChangesAreIgnored) {
    auto screen = shownScreen();
    auto scroll = std::make_shared<platform::ui::ScrollView>();
    // The screen is already loaded and has no scroll view yet, so the notice must pass through it
    // without one.
    platform::ui::Keyboard::shared().simulateShow({0, 400, 375, 267});
    EXPECT_EQ(scroll->contentInset().bottom, 0) << "no scroll view connected";

    screen->setScrollView(scroll);
    // The window and the local pointer both hold the screen, so both are released before the next
    // notice. The test's own pointer keeps the scroll view alive to be inspected.
    window->setRootViewController(nullptr);
    screen.reset();
    platform::ui::Keyboard::shared().simulateShow({0, 300, 375, 367});
    EXPECT_EQ(scroll->contentInset().bottom, 0) << "the screen stopped watching when it went";
}

TEST_F(TRQRPDAbstractVCTest, ATapOnTheViewEndsEditing) {
    const auto screen = shownScreen();
    auto field = std::make_shared<platform::ui::TextField>(platform::ui::Rect{0, 100, 300, 40});
    screen->view()->addSubview(field);
    screen->addTapGestureToDissmissKeyboard();
    // Editing must really have begun, otherwise the two checks after the tap would hold without
    // the gesture doing anything.
    ASSERT_TRUE(field->becomeFirstResponder());
    ASSERT_TRUE(platform::ui::Keyboard::shared().isVisible());

    // The field covers y 100 to 140, so a touch at y 400 lands on the screen's view and not on the
    // field.
    screen->view()->simulateTouch(platform::ui::Point{10, 400});
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(platform::ui::Keyboard::shared().isVisible());
}

// --- Back buttons

TEST_F(TRQRPDAbstractVCTest, TheCustomBackButtonCallsTheScreensActionAfterANegativeSpace) {
    auto screen = shownScreen();
    screen->setBackButtonWithAction(&RecordingScreen::goBack);
    const auto items = screen->navigationItem()->leftBarButtonItems();
    // A fatal check, because the lines below index both items.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->systemItem(), platform::ui::BarButtonItem::SystemItem::FixedSpace);
    // A negative fixed space pulls the item after it 8 points towards the edge of the bar.
    EXPECT_EQ(items[0]->width(), -8);
    const auto button = std::dynamic_pointer_cast<platform::ui::Button>(items[1]->customView());
    ASSERT_TRUE(button);
    EXPECT_EQ(button->accessibilityIdentifier(), kTRQRPDAccessibilityIDButtonBack);
    EXPECT_EQ(button->title(platform::ui::ControlState::Normal), text("trq_rpd_btn_back"));
    EXPECT_EQ(button->frame().size, (platform::ui::Size{100, 30})) << "the bar places it";
    EXPECT_EQ(button->contentHorizontalAlignment(), platform::ui::ContentHorizontalAlignment::Left);
    EXPECT_EQ(button->titleEdgeInsets(), (EdgeInsets{0, 6, 0, 0}));

    EXPECT_TRUE(items[1]->tap());
    EXPECT_EQ(screen->backs, 1);

    // The button holds its screen weakly: a tap after the screen has gone does nothing.
    const auto item = items[1];
    window->setRootViewController(nullptr);
    screen.reset();
    item->tap();
}

TEST_F(TRQRPDAbstractVCTest, TheBackItemIsAPlainBackTitleWithoutAnAction) {
    const auto screen = shownScreen();
    screen->setBackBarButtonItem();
    const auto& back = screen->navigationItem()->backBarButtonItem();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->title(), text("trq_rpd_btn_back"));
    EXPECT_EQ(back->style(), platform::ui::BarButtonItem::Style::Plain);
    // Unlike the custom button above, this item carries no callback of the screen.
    EXPECT_FALSE(back->hasAction());
}

// --- Alerts

TEST_F(TRQRPDAbstractVCTest, AlertsArePresentedLaterWithTheirTitlesAndOneOKButton) {
    const auto screen = shownScreen();
    screen->showAlertWithError("the message");
    // The request only queues the presentation, so nothing can be seen until drainMain runs the
    // queue. The other alert tests rely on the same order.
    EXPECT_FALSE(rpdtest::presentedAlert(*screen)) << "presented on a later turn of the main queue";
    testsupport::drainMain();
    auto alert = rpdtest::presentedAlert(*screen);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(), text("trq_rpd_alert_error_title"));
    EXPECT_EQ(alert->message(), "the message");
    EXPECT_EQ(alert->actionTitles(), Titles{text("trq_rpd_btn_alert_ok")});
    EXPECT_TRUE(alert->lastPresentationAnimated());
    // The tap also clears the screen for the second alert, so the lookup further down cannot find
    // this one again.
    ASSERT_TRUE(alert->tapAction(0));
    EXPECT_FALSE(rpdtest::presentedAlert(*screen));

    screen->showAlertWithMessage("plain");
    testsupport::drainMain();
    alert = rpdtest::presentedAlert(*screen);
    ASSERT_TRUE(alert);
    // A missing title is nullopt, which is not the same as an empty string.
    EXPECT_EQ(alert->alertTitle(), std::nullopt);
    EXPECT_EQ(alert->actionTitles(), Titles{text("trq_rpd_btn_alert_ok")});
}

TEST_F(TRQRPDAbstractVCTest, TheTwoButtonAlertLeavesOutEmptyTitlesAndRunsEachCallbackAfterItCloses) {
    struct Case {
        std::string ok;
        std::string cancel;
        Titles expected;
    };
    // Cancel stands before OK when both have a title: "Go" with "Stop" gives Stop, Go. An empty
    // title leaves its button out, and two empty ones give an alert with no buttons at all.
    const Case cases[] = {
        {"Go", "", {"Go"}},
        {"Go", "Stop", {"Stop", "Go"}},
        {"", "Stop", {"Stop"}},
        {"", "", {}},
    };
    const auto screen = shownScreen();
    for (const auto& each : cases) {
        std::vector<std::string> ran;
        // Starts true and is combined with each result, so a single callback that ran while the
        // alert was still up leaves it false.
        bool closedFirst = true;
        const auto record = [&](std::string name) {
            // The name is copied because it is a parameter of the outer lambda and is gone by the
            // time the button is tapped; the other captures are locals that live through the loop
            // pass.
            return [&, name] {
                closedFirst = closedFirst && !rpdtest::presentedAlert(*screen);
                ran.push_back(name);
            };
        };
        screen->showAlertWithMessage("m", "t", each.ok, record("ok"), each.cancel, record("cancel"));
        testsupport::drainMain();
        const auto alert = rpdtest::presentedAlert(*screen);
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->actionTitles(), each.expected);
        for (const auto& action : alert->actions()) {
            EXPECT_EQ(action->style(), platform::ui::AlertAction::Style::Default);
        }
        // Without buttons there is nothing to tap, so the alert is dismissed directly to leave the
        // screen free for what follows.
        if (each.expected.empty()) {
            alert->dismiss(false);
            continue;
        }
        ASSERT_TRUE(alert->tapAction(0));
        // Index 0 is the cancel button whenever there is one: for "Go" with "Stop" the tap records
        // "cancel" alone, and for "Go" by itself it records "ok". The full comparison also shows
        // that the other callback did not run.
        EXPECT_EQ(ran, Titles{each.cancel.empty() ? "ok" : "cancel"});
        EXPECT_TRUE(closedFirst) << "the alert closes before its callback runs";
    }

    // Absent callbacks: the button only closes the alert.
    screen->showAlertWithMessage("m", "t", "Go", nullptr, "Stop", nullptr);
    testsupport::drainMain();
    ASSERT_TRUE(rpdtest::presentedAlert(*screen));
    EXPECT_TRUE(rpdtest::presentedAlert(*screen)->tapAction("Go"));
    EXPECT_FALSE(rpdtest::presentedAlert(*screen));
}

TEST_F(TRQRPDAbstractVCTest, AnAlertAskedForOnAnotherThreadIsPresentedOnTheMainQueue) {
    const auto screen = shownScreen();
    std::thread caller([&] { screen->showAlertWithMessage("from afar", std::string("title")); });
    // After the join the request has surely been made, yet the main queue has not been drained, so
    // no alert may be up: the calling thread must not present it itself.
    caller.join();
    EXPECT_FALSE(rpdtest::presentedAlert(*screen));
    testsupport::drainMain();
    const auto alert = rpdtest::presentedAlert(*screen);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "from afar");
}

TEST_F(TRQRPDAbstractVCTest, AnAlertOfAScreenThatHasGoneIsDropped) {
    auto screen = shownScreen();
    // The order matters: the alert is queued while the screen lives, the screen is released, and
    // only then does the queue run, so the queued work finds its screen gone.
    screen->showAlertWithMessage("late");
    window->setRootViewController(nullptr);
    screen.reset();
    testsupport::drainMain();
    EXPECT_FALSE(window->rootViewController());
}

TEST_F(TRQRPDAbstractVCTest, TheLegalPromptOffersTheLinksOfItsTypeThenAcceptAndDecline) {
    const auto terms = text("trq_rpd_legalContent_termsConditions_title");
    const auto policy = text("trq_rpd_legalContent_privacyPolicy_title");
    const auto accept = text("trq_rpd_accept_btnTitle");
    const auto decline = text("trq_rpd_decline_btn_title");
    struct Case {
        // Kept as a raw number so that the table can include 5, which gets the same message and
        // buttons as 2.
        std::int64_t type;
        const char* messageKey;
        Titles titles;
    };
    const Case cases[] = {
        {0, "trq_rpd_terms_update_message", {terms, accept, decline}},
        {1, "trq_rpd_policy_update_message", {policy, accept, decline}},
        {2, "trq_rpd_terms_and_policy_update_message", {terms, policy, accept, decline}},
        {5, "trq_rpd_terms_and_policy_update_message", {terms, policy, accept, decline}},
    };
    const auto screen = shownScreen();
    for (const auto& each : cases) {
        std::vector<std::int64_t> links;
        int accepted = 0;
        int declined = 0;
        // The callbacks go in as link, decline, accept, so decline comes before accept here
        // although the buttons stand the other way round.
        screen->showAlertWithlegalContent(
            static_cast<TRQRPDLegalContentType>(each.type),
            [&](TRQRPDLegalContentType document) { links.push_back(static_cast<std::int64_t>(document)); },
            [&] { ++declined; }, [&] { ++accepted; });
        // Every button is tapped once, each on a fresh prompt. Type 2 has four buttons and so
        // needs four prompts: one asked for above and three from the end of the loop body.
        for (std::size_t tap = 0; tap < each.titles.size(); ++tap) {
            testsupport::drainMain();
            const auto alert = rpdtest::presentedAlert(*screen);
            ASSERT_TRUE(alert) << each.type;
            EXPECT_EQ(alert->alertTitle(), text("trq_rpd_new_terms_conditions_title"));
            EXPECT_EQ(alert->message(), text(each.messageKey));
            EXPECT_EQ(alert->actionTitles(), each.titles) << each.type;
            ASSERT_TRUE(alert->tapAction(tap));
            EXPECT_FALSE(rpdtest::presentedAlert(*screen)) << "every button closes the prompt";
            // No new prompt after the last tap, or it would still be waiting when the next case
            // begins.
            if (tap + 1 < each.titles.size()) {
                // The asking screen prompts again once the document was read.
                screen->showAlertWithlegalContent(
                    static_cast<TRQRPDLegalContentType>(each.type),
                    [&](TRQRPDLegalContentType document) { links.push_back(static_cast<std::int64_t>(document)); },
                    [&] { ++declined; }, [&] { ++accepted; });
            }
        }
        // The last two titles are accept and decline, so the rest are links: 3 - 2 = 1 for type 0
        // and 4 - 2 = 2 for type 2.
        const auto linkCount = each.titles.size() - 2;
        std::vector<std::int64_t> expectedLinks;
        if (each.titles[0] == terms) {
            expectedLinks.push_back(0);
        }
        // Type 1 starts with the policy and expects {1}. Type 2 starts with the terms, which added
        // 0 above, and its two links add 1 here, giving {0, 1}.
        if (linkCount == 2 || each.titles[0] == policy) {
            expectedLinks.push_back(1);
        }
        // The callback receives the document that was tapped, not the type of the prompt: type 2
        // reports 0 and then 1.
        EXPECT_EQ(links, expectedLinks) << each.type;
        EXPECT_EQ(accepted, 1);
        EXPECT_EQ(declined, 1);
    }
}

TEST_F(TRQRPDAbstractVCTest, ALinkWithoutACallbackOnlyClosesThePrompt) {
    const auto screen = shownScreen();
    int accepted = 0;
    // The link and decline callbacks are absent. The accept callback is given so that its count
    // can show that closing by a link is not taken for acceptance.
    screen->showAlertWithlegalContent(TRQRPDLegalContentType::both, nullptr, nullptr, [&] { ++accepted; });
    testsupport::drainMain();
    ASSERT_TRUE(rpdtest::presentedAlert(*screen));
    EXPECT_TRUE(rpdtest::presentedAlert(*screen)->tapAction(text("trq_rpd_legalContent_termsConditions_title")));
    EXPECT_FALSE(rpdtest::presentedAlert(*screen));
    EXPECT_EQ(accepted, 0);
}

// --- The flow coordinator and real screens

// A screen that leaves the stack at the next push, standing in the scene
// of screen 9.
class LeavingScreen : public RecordingScreen {
public:
    // Set during construction, so the answer is in place before the coordinator can ask.
    LeavingScreen() { setKeepInNavigationStack(false); }
};

TEST_F(TRQRPDAbstractVCTest, TheCoordinatorGivesARealScreenItsViewModelAndAsksWhetherItStays) {
    // The first coordinator of the process registers the scenes: made first,
    // so the scene below stays.
    const auto navigation = std::make_shared<TRQRPDNavigation>();
    TRQRPDNavigation::registerStoryboards();
    // The sign-in root asks for no remembered wallet (no store here).
    TRQRPDFeatureFlags::sharedInstance().setupDefaultConfiguration();
    std::shared_ptr<LeavingScreen> made;
    // The scene hands out a new screen each time it is made and leaves the latest in made, which
    // is how the test reaches a screen that the coordinator created.
    platform::ui::Storyboard::registerScene("TRQRPDAddCard", "TRQRPDAddCardVC", [&made] {
        made = std::make_shared<LeavingScreen>();
        return made;
    });
    const auto sdkWindow = TRQWindow::create(platform::ui::Screen::main().bounds());
    sdkWindow->makeKeyAndVisible();
    navigation->setUpWindow(sdkWindow);

    navigation->showScreen(4, TRQRPDSignInFeatureVM::init());  // the root
    // A different object from the root's view model, so the equality below proves which one was
    // handed over.
    const auto viewModel = TRQRPDSignInFeatureVM::init();
    navigation->showScreen(9, viewModel);
    testsupport::drainMain();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->viewModel(), viewModel) << "given before the screen is shown";
    // Four hooks mean that the view was loaded and the set-up ran once.
    EXPECT_EQ(made->hooks.size(), 4u);
    const auto stack = std::dynamic_pointer_cast<platform::ui::NavigationController>(sdkWindow->rootViewController());
    ASSERT_TRUE(stack);
    EXPECT_EQ(stack->topViewController(), made);
    // Holding the first screen keeps its address from being reused, so the inequality at the end
    // really tells two screens apart.
    const auto first = made;

    // The screen refuses this parameter but is shown all the same, so a refused view model does
    // not stop the push.
    navigation->showScreen(9, TRQRPDTopBarVM::init());  // of another kind: not given
    testsupport::drainMain();
    EXPECT_FALSE(made->viewModel());
    // The root and the new screen make two; had the first one stayed, there would be three.
    ASSERT_EQ(stack->viewControllers().size(), 2u) << "the screen that does not stay has left";
    EXPECT_EQ(stack->topViewController(), made);
    EXPECT_NE(made, first);
}

}  // namespace
