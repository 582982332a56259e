/*
 * Checks the view layer through its public calls: searching the tree, taps and control actions,
 * gesture recognizers, layout constraints, layout passes, stacking order, decoding and the text
 * dump. Tests build on a screen view that the fixture puts into the window, since a tap on a view
 * outside a window is refused. They then change the tree and read back frames, event logs or
 * counters. Layout is deferred to the main queue, so those tests either drain the run loop or
 * force the layout before they look at the result.
 */
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/foundation/InternalException.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/StackView.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewQuery.h"
#include "platform/ui/ViewTreeDump.h"
#include "tests/platform/ui/UITestFixture.h"

namespace {

using namespace platform::ui;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The base set-up has to run first, because it supplies the window whose bounds size the screen.
// Views added under the screen are therefore in a window from the start of a test.
class ViewTest : public uitest::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        screen = View::create(window->bounds());
        window->addSubview(screen);
    }

    std::shared_ptr<View> screen;
};

// The tree is window, screen, then form and later, with field and hidden inside form. Two views
// share the identifier TextField_Email: field lies deeper but comes first depth-first, while a
// search level by level would meet later first. The order of the results tells the two kinds of
// search apart.
TEST_F(ViewTest, FindsViewsByAccessibilityIdentifierDepthFirst) {
    auto form = View::create({0, 0, 375, 300});
    auto field = TextField::create({16, 16, 343, 30});
    field->setAccessibilityIdentifier("TextField_Email");
    auto hidden = Label::create("error");
    hidden->setAccessibilityIdentifier("Label_Email");
    hidden->setHidden(true);
    auto later = Button::create();
    later->setAccessibilityIdentifier("TextField_Email");
    form->addSubview(field);
    form->addSubview(hidden);
    screen->addSubview(form);
    screen->addSubview(later);

    EXPECT_EQ(findViewByAccessibilityIdentifier(window, "TextField_Email"), field);
    EXPECT_EQ(findViewByAccessibilityIdentifier(window, "Label_Email"), hidden) << "hidden views are found";
    // The typed search needs both the identifier and the type to match. It passes over field,
    // which has the right identifier but is a TextField, and goes on to the button.
    EXPECT_EQ(findView<Button>(window, "TextField_Email"), later);
    EXPECT_THAT(findViewsByAccessibilityIdentifier(window, "TextField_Email"), ElementsAre(field, later));
    EXPECT_EQ(findViewByAccessibilityIdentifier(window, "Missing"), nullptr);
    EXPECT_EQ(findViewByAccessibilityIdentifier(window, ""), nullptr);

    // The local pointers keep form and its label alive, so the search comes back empty because the
    // branch has left the tree and not because the views are gone.
    form->removeFromSuperview();
    EXPECT_EQ(findViewByAccessibilityIdentifier(window, "Label_Email"), nullptr);
}

// What makes a tap on a button in a container refused.
struct TapCase {
    const char* name;
    // A plain function pointer, which a lambda converts to only if it captures nothing. A case can
    // therefore act only on the three objects handed to it.
    void (*spoil)(Window& window, View& container, Button& button);
    bool delivered;
};

// One obstacle per row, set on the button, its container or the window, to show that a state on an
// ancestor refuses the tap just as one on the button does. The two alpha rows pin the limit from
// both sides: 0.009 is refused and 0.01 still gets the tap.
const TapCase kTapCases[] = {
    {"plain", [](Window&, View&, Button&) {}, true},
    {"button hidden", [](Window&, View&, Button& b) { b.setHidden(true); }, false},
    {"button disabled", [](Window&, View&, Button& b) { b.setEnabled(false); }, false},
    {"button not interactive", [](Window&, View&, Button& b) { b.setUserInteractionEnabled(false); }, false},
    {"button nearly transparent", [](Window&, View&, Button& b) { b.setAlpha(0.009); }, false},
    {"button faint but visible", [](Window&, View&, Button& b) { b.setAlpha(0.01); }, true},
    {"container hidden", [](Window&, View& c, Button&) { c.setHidden(true); }, false},
    {"container not interactive", [](Window&, View& c, Button&) { c.setUserInteractionEnabled(false); }, false},
    {"container transparent", [](Window&, View& c, Button&) { c.setAlpha(0); }, false},
    {"window hidden", [](Window& w, View&, Button&) { w.setHidden(true); }, false},
    {"not in a window", [](Window&, View& c, Button&) { c.removeFromSuperview(); }, false},
};

// Runs each row on a new container and button, with handlers for both halves of a tap. The result
// of tap() and the events that reach the handlers must agree with the row.
TEST_F(ViewTest, TapsAreRefusedUpTheChainAsThePlatformRefusesTouches) {
    for (const auto& c : kTapCases) {
        SCOPED_TRACE(c.name);
        // The window is shared by all rows, so the row that hides it would otherwise make the next
        // ones fail for the wrong reason.
        window->setHidden(false);
        auto container = View::create({0, 0, 200, 200});
        auto button = Button::create(ButtonType::System, {10, 10, 100, 44});
        container->addSubview(button);
        screen->addSubview(container);
        std::vector<std::string> events;
        button->addAction([&](Control&) { events.push_back("down"); }, ControlEvents::TouchDown);
        button->addAction([&](Control&) { events.push_back("up"); }, ControlEvents::TouchUpInside);
        // The obstacle comes after the button is attached and its handlers are registered, so a
        // missing event can only be due to the obstacle.
        c.spoil(*window, *container, *button);

        EXPECT_EQ(button->tap(), c.delivered);
        const std::vector<std::string> expected =
            c.delivered ? std::vector<std::string>{"down", "up"} : std::vector<std::string>{};
        // A refused tap must send nothing at all, not a touch down without its touch up. The
        // highlight must be off afterwards in both outcomes.
        EXPECT_EQ(events, expected);
        EXPECT_FALSE(button->isHighlighted());
        // The screen outlives the pass, so the container is taken off before the next one is
        // added. In the last row it has been removed already, and removing it again must do no
        // harm.
        container->removeFromSuperview();
    }
}

// Receives control actions in the handler shapes the tests register: without an argument, with the
// button as sender, and with the switch as sender. The sender is reduced to its tag or its value,
// so a test can compare plain numbers afterwards.
class Target {
public:
    void tapped() { ++taps; }
    void tappedWith(Button& sender) { senders.push_back(sender.tag()); }
    void changed(Switch& sender) { values.push_back(sender.isOn()); }

    int taps = 0;
    std::vector<std::int64_t> senders;
    std::vector<bool> values;
};

// Follows one button through registering, removing and losing its targets. One tap sends touch
// down and then touch up inside, so a method registered for both events runs twice per tap and one
// registered for a single event runs once.
TEST_F(ViewTest, TargetActionsRunInOrderCanBeRemovedAndHoldTheirTargetWeakly) {
    auto button = Button::create(ButtonType::Custom, {0, 0, 100, 44});
    button->setTag(7);
    screen->addSubview(button);
    auto target = std::make_shared<Target>();
    auto other = std::make_shared<Target>();
    std::vector<std::string> order;
    button->addAction([&](Control&) { order.push_back("closure"); }, ControlEvents::TouchUpInside);
    button->addTarget(target, &Target::tapped, ControlEvents::TouchUpInside | ControlEvents::TouchDown);
    button->addTarget(target, &Target::tappedWith, ControlEvents::TouchUpInside);
    button->addTarget(other, &Target::tapped, ControlEvents::TouchUpInside);

    ASSERT_TRUE(button->tap());
    EXPECT_EQ(target->taps, 2) << "touch down and touch up inside";
    EXPECT_THAT(target->senders, ElementsAre(7));
    EXPECT_EQ(other->taps, 1);
    // A target is listed once however many of its methods are registered, and the closure adds no
    // entry.
    EXPECT_THAT(button->allTargets(), ElementsAre(target, other));

    // Removing one event of one method keeps the rest of it.
    button->removeTarget(target, &Target::tapped, ControlEvents::TouchDown);
    // Without a method in the call, everything registered for that target goes, so other drops out
    // of the list of targets.
    button->removeTarget(other, ControlEvents::AllEvents);
    button->tap();
    // Only touch up still reaches tapped(), so the count goes from 2 to 3 and not to 4. The sender
    // method was left alone and logs the tag a second time, and the count of other stays where it
    // was.
    EXPECT_EQ(target->taps, 3);
    EXPECT_THAT(target->senders, ElementsAre(7, 7));
    EXPECT_EQ(other->taps, 1);
    EXPECT_THAT(button->allTargets(), ElementsAre(target));

    target.reset();  // the button does not keep its targets alive
    // The test held the last owning pointer, so the target is destroyed here. Its two touch up
    // actions no longer count, which leaves the closure as the one action.
    EXPECT_EQ(button->actionCount(ControlEvents::TouchUpInside), 1u);
    // A null target stands for any target: this call also removes the closure, which has no target
    // of its own. After it the button has no control events left.
    button->removeTarget(nullptr, ControlEvents::AllEvents);
    EXPECT_EQ(button->allControlEvents(), ControlEvents::None);
    // The two earlier taps have filled the log, so it must be emptied before it can show that the
    // third tap reaches nobody.
    order.clear();
    button->tap();
    EXPECT_TRUE(order.empty());
}

// The switch starts off and is turned on in code, which must send no event. The tap then flips it
// from on to off, and the handler reads false, so the new value is in place before the event goes
// out.
TEST_F(ViewTest, ASwitchFlipsOnATapButNotInCode) {
    auto toggle = Switch::create(false);
    screen->addSubview(toggle);
    auto target = std::make_shared<Target>();
    toggle->addTarget(target, &Target::changed, ControlEvents::ValueChanged);
    toggle->setOn(true);
    EXPECT_TRUE(target->values.empty());
    ASSERT_TRUE(toggle->tap());
    EXPECT_THAT(target->values, ElementsAre(false));
}

// The highlighted state has neither title nor image and shows the normal ones. The disabled state
// has a title but no image, so the fallback is decided for title and image separately: "Wait"
// appears beside the normal image.
TEST_F(ViewTest, ButtonsFallBackToTheNormalStatesContent) {
    auto button = Button::create();
    button->setTitle("Continue", ControlState::Normal);
    button->setTitle("Wait", ControlState::Disabled);
    auto image = Image::create({20, 10}, 2, "pin");
    button->setImage(image, ControlState::Normal);
    button->setContentEdgeInsets({0, 5, 0, 5});
    button->setHighlighted(true);
    EXPECT_EQ(button->currentTitle(), "Continue");
    button->setHighlighted(false);
    button->setEnabled(false);
    EXPECT_EQ(button->currentTitle(), "Wait");
    EXPECT_EQ(button->currentImage(), image) << "no disabled image: the normal one";
    EXPECT_EQ(button->titleLabel()->text(), "Wait");

    // The attributed title is set for the normal state next to the plain "Continue" and takes
    // precedence over it in what is displayed. The button has to be enabled again first, because a
    // disabled one would still be looked up under its own state.
    AttributedString underlined("Forgot?", {{kUnderlineStyleAttributeName, kUnderlineStyleSingle}});
    button->setAttributedTitle(underlined, ControlState::Normal);
    button->setEnabled(true);
    EXPECT_EQ(button->displayedTitle(), "Forgot?");
    // The expected width is 82.5: 7 characters at 7.5 give 52.5, the image adds 20, and the left
    // and right insets add 5 each.
    button->sizeToFit();
    // Title of 7 characters at 15 points (3.5 each... 7.5 each) plus the image and the insets.
    EXPECT_DOUBLE_EQ(button->frame().width(), 7 * 7.5 + 20 + 10);
}

// One recognizer sits on the screen, with a label and a button below it. A touch on the label
// travels up to the recognizer, while a tap on the button is used up by the button and leaves the
// screen's count unchanged.
TEST_F(ViewTest, TapRecognizersFireInnermostFirstAndControlsWinTheirTaps) {
    auto endEditing = TapGestureRecognizer::create();
    int screenTaps = 0;
    endEditing->addAction([&](GestureRecognizer&) { ++screenTaps; });
    screen->addGestureRecognizer(endEditing);
    auto label = Label::create("text", {10, 100, 100, 20});
    // A label takes no touches by default, so without this line the touch on it would be refused.
    label->setUserInteractionEnabled(true);
    screen->addSubview(label);
    auto button = Button::create(ButtonType::System, {10, 200, 100, 44});
    int buttonTaps = 0;
    button->addAction([&](Control&) { ++buttonTaps; }, ControlEvents::TouchUpInside);
    screen->addSubview(button);

    ASSERT_TRUE(label->simulateTouch(Point{5, 5}));
    EXPECT_EQ(screenTaps, 1);
    // The touch is at (5, 5) in the label, whose origin is (10, 100) in the screen, which makes
    // (15, 105) in the recognizer's own view. Passing a view converts the same point to that
    // view's coordinates.
    EXPECT_EQ(endEditing->locationInView(), (Point{15, 105})) << "in the recognizer's view";
    EXPECT_EQ(endEditing->locationInView(label), (Point{5, 5}));

    ASSERT_TRUE(button->tap());
    EXPECT_EQ(buttonTaps, 1);
    EXPECT_EQ(screenTaps, 1);

    // A disabled recognizer stays attached but no longer counts the touch, so the total remains 1.
    endEditing->setEnabled(false);
    label->simulateTouch();
    EXPECT_EQ(screenTaps, 1);
}

// Treats constraints as records with an owner and an active state; no frame is computed here. The
// container must hold the web view before the formats are parsed, because the bars in a format
// stand for the superview of the named view.
TEST_F(ViewTest, ConstraintsAreRecordsThatActivateAndChange) {
    auto container = View::create({0, 0, 300, 100});
    auto web = View::create();
    container->addSubview(web);
    screen->addSubview(container);

    // The horizontal format gives two constraints, one per edge. The vertical one gives three in
    // reading order, top edge, height and bottom edge, which is why index 1 is the height. At the
    // trailing edge the container is the first item and the web view the second.
    auto horizontal = LayoutConstraint::constraintsWithVisualFormat("H:|-0-[webView]-0-|", {}, {{"webView", web}});
    auto vertical = LayoutConstraint::constraintsWithVisualFormat("V:|[webView(>=40)]|", {}, {{"webView", web}});
    ASSERT_EQ(horizontal.size(), 2u);
    ASSERT_EQ(vertical.size(), 3u);
    EXPECT_EQ(horizontal[0]->description(), "View.leading == View.leading + 0");
    EXPECT_EQ(horizontal[0]->firstItem(), web);
    EXPECT_EQ(horizontal[0]->secondItem(), container);
    EXPECT_EQ(horizontal[1]->firstItem(), container);
    EXPECT_EQ(horizontal[1]->firstAttribute(), LayoutAttribute::Trailing);
    EXPECT_EQ(vertical[1]->firstAttribute(), LayoutAttribute::Height);
    EXPECT_EQ(vertical[1]->relation(), LayoutRelation::GreaterThanOrEqual);
    EXPECT_EQ(vertical[1]->constant(), 40);

    // Adding constraints to a view activates them as well; no separate call is needed.
    container->addConstraints(horizontal);
    EXPECT_TRUE(horizontal[0]->isActive());
    // A fixed size has no second item, so there is no common ancestor to look for and activation
    // installs it on the web view itself.
    auto width = LayoutConstraint::create(web, LayoutAttribute::Width, LayoutRelation::Equal, nullptr,
                                          LayoutAttribute::NotAnAttribute, 1, 250);
    width->setActive(true);
    EXPECT_EQ(width->owner(), web) << "a constant size lives on its view";
    LayoutConstraint::activate(vertical);
    EXPECT_EQ(vertical[0]->owner(), container) << "installed on the nearest common ancestor";
    // The constant may be changed while the constraint is active. Deactivating then takes the
    // constraint off its owner, which the count below relies on.
    vertical[0]->setConstant(0);
    vertical[0]->setActive(false);
    EXPECT_FALSE(vertical[0]->isActive());
    // Two horizontal edges and two vertical ones were installed on the container, and one vertical
    // edge was deactivated, which leaves 3. The height and the width are not counted, since they
    // belong to the web view.
    EXPECT_EQ(container->constraints().size(), 3u);

    web->removeFromSuperview();
    EXPECT_TRUE(container->constraints().empty()) << "constraints tying a removed view go with it";
    EXPECT_TRUE(width->isActive()) << "its own stay";

    // This view has no superview, so there is nothing for the bars to refer to and parsing must
    // throw.
    auto orphan = View::create();
    EXPECT_THROW(LayoutConstraint::constraintsWithVisualFormat("H:|[v]|", {}, {{"v", orphan}}),
                 platform::InternalException);
    EXPECT_THROW(LayoutConstraint::constraintsWithVisualFormat("H:|[missing]|", {}, {{"v", web}}),
                 platform::InternalException);
    EXPECT_THROW(LayoutConstraint::constraintsWithVisualFormat("H:|[v]-(", {}, {{"v", web}}),
                 platform::InternalException);
}

// Counts its layout passes. The inherited constructors let a test create it with a frame directly.
class CountingView : public View {
public:
    using View::View;
    void layoutSubviews() override { ++layouts; }
    int layouts = 0;
};

// Shows that requests for layout are gathered: they only mark the view, and the next run of the
// main queue does one pass for all of them.
TEST_F(ViewTest, LayoutRunsOnceOnTheMainQueueAfterChanges) {
    auto view = std::make_shared<CountingView>(Rect{0, 0, 10, 10});
    screen->addSubview(view);
    // Attaching the view asks for a first layout. Draining here gets that pass out of the way, so
    // the later counts start from a known 1.
    platform::RunLoop::main().drain();
    int first = view->layouts;
    EXPECT_EQ(first, 1);
    // The new size and the explicit request both ask for layout, yet they must add up to a single
    // pass.
    view->setFrame({0, 0, 20, 20});
    view->setNeedsLayout();
    EXPECT_EQ(view->layouts, first) << "not before the main queue runs";
    platform::RunLoop::main().drain();
    EXPECT_EQ(view->layouts, first + 1);
    view->setFrame({5, 5, 20, 20});  // moving alone asks for nothing
    platform::RunLoop::main().drain();
    EXPECT_EQ(view->layouts, first + 1);
}

// Three boxes are visible in a width of 100 with two gaps of 5, so each gets (100 - 10) / 3 = 30,
// and the third starts at 2 * (30 + 5) = 70. The hidden box takes neither width nor a gap; counted
// in, it would shrink the others to 21.25.
TEST_F(ViewTest, StackViewsArrangeVisibleViews) {
    auto stack = StackView::create();
    stack->setFrame({0, 0, 100, 40});
    stack->setDistribution(StackView::Distribution::FillEqually);
    stack->setSpacing(5);
    std::vector<std::shared_ptr<View>> boxes;
    for (int i = 0; i < 4; ++i) {
        boxes.push_back(View::create());
        stack->addArrangedSubview(boxes.back());
    }
    boxes[3]->setHidden(true);
    // Lays out at once, so the frames can be read without running the main queue.
    stack->layoutIfNeeded();
    EXPECT_EQ(boxes[0]->frame(), (Rect{0, 0, 30, 40}));
    EXPECT_EQ(boxes[2]->frame(), (Rect{70, 0, 30, 40}));
    boxes[1]->removeFromSuperview();
    // The hidden box still belongs to the arrangement, so four less the removed one makes 3.
    EXPECT_EQ(stack->arrangedSubviews().size(), 3u) << "a removed subview leaves the arrangement";
}

// The list of subviews runs from back to front, so bringing a view to the front moves it to the
// end of the list and sending it to the back moves it to the start. The others keep their order
// among themselves.
TEST_F(ViewTest, SubviewsMoveToTheFrontOrBackEvenWhenNamedByTheirOwnEntry) {
    auto a = View::create();
    auto b = View::create();
    auto c = View::create();
    for (const auto& view : {a, b, c}) {
        screen->addSubview(view);
    }
    // A reference into subviews() itself: no view may be lost or doubled.
    screen->bringSubviewToFront(screen->subviews().front());
    EXPECT_THAT(screen->subviews(), ElementsAre(b, c, a));
    screen->sendSubviewToBack(screen->subviews().back());
    EXPECT_THAT(screen->subviews(), ElementsAre(a, b, c));

    screen->bringSubviewToFront(b);
    EXPECT_THAT(screen->subviews(), ElementsAre(a, c, b));
    screen->sendSubviewToBack(c);
    EXPECT_THAT(screen->subviews(), ElementsAre(c, a, b));
    // The stranger is ignored: it is neither added to the screen nor does the call throw.
    screen->bringSubviewToFront(View::create());
    EXPECT_THAT(screen->subviews(), ElementsAre(c, a, b)) << "a view that is not a subview changes nothing";
}

// A class with a set-up of its own after decoding, as one made from a
// storyboard has: it records what the set-up saw.
class DecodedView : public View {
public:
    // The archive is decoded before the count is taken. Taken earlier, it would be 0 whatever the
    // archive holds.
    static std::shared_ptr<DecodedView> initWithCoder(const ViewArchive& archive) {
        auto view = std::make_shared<DecodedView>();
        view->decodeArchive(archive);
        view->subviewsAtSetUp = view->subviews().size();
        return view;
    }
    std::size_t subviewsAtSetUp = 0;
};

TEST_F(ViewTest, DecodingGivesTheArchivedFrameAndSubviewsBeforeTheClassesOwnSetUp) {
    auto label = Label::create("Total");
    auto button = Button::create();
    // The button starts out under the screen, so decoding has to move it to a new parent. The
    // screen must be empty afterwards, and the button must name the decoded view as its superview.
    screen->addSubview(button);
    auto decoded = DecodedView::initWithCoder({{10, 20, 300, 44}, {label, button}});
    EXPECT_EQ(decoded->frame(), (Rect{10, 20, 300, 44}));
    EXPECT_EQ(decoded->subviewsAtSetUp, 2u);
    EXPECT_THAT(decoded->subviews(), ElementsAre(label, button)) << "back to front, as archived";
    EXPECT_EQ(button->superview(), decoded);
    EXPECT_TRUE(screen->subviews().empty());
    EXPECT_EQ(DecodedView::initWithCoder({{0, 0, 320, 50}, {}})->subviewsAtSetUp, 0u);
}

// A view may become a subview neither of its own descendant nor of itself, as either would close
// the tree into a loop. The refused calls must leave the child where it was, and adding it to the
// screen then detaches it from its old parent.
TEST_F(ViewTest, HierarchyMisuseThrows) {
    auto parent = View::create();
    auto child = View::create();
    parent->addSubview(child);
    EXPECT_THROW(child->addSubview(parent), platform::InternalException);
    EXPECT_THROW(child->addSubview(child), platform::InternalException);
    screen->addSubview(child);
    EXPECT_EQ(child->superview(), screen) << "adding elsewhere moves the view";
    EXPECT_TRUE(parent->subviews().empty());
}

// Depth shows as two spaces per level, so the window stands at the margin, the screen at two and
// its subviews at four. Attributes appear only where a view has something to tell: the text field
// has a tag but no identifier, and the plain view shows its alpha because it was changed.
TEST_F(ViewTest, TheDumpShowsTheTreeAndTheStateOfEachView) {
    auto title = Label::create("Sign in", {16, 40, 343, 22});
    title->setAccessibilityIdentifier("Label_SignIn_Title");
    auto button = Button::create(ButtonType::System, {16, 300, 343, 44});
    button->setTitle("Continue", ControlState::Normal);
    button->setAccessibilityIdentifier("Button_SignIn_Continue");
    button->setEnabled(false);
    auto field = TextField::create({16, 100, 343, 30});
    field->setSecureTextEntry(true);
    // Three characters of secure text come out as three bullets, so the dump gives away the length
    // but not the content. The last check makes sure the text appears nowhere else in the dump
    // either.
    field->setText("pw1");
    field->setPlaceholder("Password");
    field->setTag(3);
    auto gone = View::create({0, 0, 1, 1});
    gone->setHidden(true);
    gone->setAlpha(0.5);
    screen->addSubview(title);
    screen->addSubview(field);
    screen->addSubview(button);
    screen->addSubview(gone);

    std::string dump = dumpViewTree(window);
    EXPECT_THAT(dump, HasSubstr("Window frame=(0, 0, 375, 667) key\n  View frame=(0, 0, 375, 667)\n"));
    EXPECT_THAT(dump, HasSubstr("    Label frame=(16, 40, 343, 22) id=\"Label_SignIn_Title\" no-interaction "
                                "text=\"Sign in\"\n"));
    EXPECT_THAT(dump, HasSubstr("    TextField frame=(16, 100, 343, 30) tag=3 text=\"\u2022\u2022\u2022\" "
                                "placeholder=\"Password\" secure\n"));
    EXPECT_THAT(dump, HasSubstr("    Button frame=(16, 300, 343, 44) id=\"Button_SignIn_Continue\" "
                                "title=\"Continue\" disabled\n"));
    EXPECT_THAT(dump, HasSubstr("    View frame=(0, 0, 1, 1) hidden alpha=0.5\n"));
    EXPECT_THAT(dump, ::testing::Not(HasSubstr("pw1"))) << "secure text stays hidden";
}

// The exception has to be caught inside the thread, since one that leaves a thread's function ends
// the program. The join comes before the flag is read, so a plain bool is enough.
TEST_F(ViewTest, UICallsOffTheMainThreadThrow) {
    bool threw = false;
    std::thread other([&] {
        try {
            auto view = View::create();
        } catch (const platform::InternalException&) {
            threw = true;
        }
    });
    other.join();
    EXPECT_TRUE(threw);
}

}  // namespace
