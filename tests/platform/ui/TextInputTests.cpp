/*
 * Checks how text inputs gain and lose first responder, which hooks and events an edit sends, and
 * what the keyboard shows and announces. Keys have an effect only once the input is first
 * responder, so the tests begin editing before they expect text. In a plain field a typed
 * character goes to the change hook with the range it would replace and, if accepted, into the
 * text, followed by the editing-changed event; text set in code sends no such event. The delegates
 * and recorders keep calls in order, so whole sequences can be compared.
 */
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Text.h"
#include "platform/ui/KeyInputView.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Toolbar.h"
#include "tests/platform/ui/UITestFixture.h"

namespace {

using namespace platform::ui;
using platform::Range;
using ::testing::ElementsAre;

// Records every hook; optionally refuses some characters or caps the
// length in UTF-16 units, as the screens' delegates do.
class RecordingDelegate : public TextFieldDelegate {
public:
    bool textFieldShouldBeginEditing(TextField&) override {
        log.push_back(name + ".shouldBegin");
        return allowBegin;
    }
    void textFieldDidBeginEditing(TextField&) override { log.push_back(name + ".didBegin"); }
    bool textFieldShouldEndEditing(TextField&) override {
        log.push_back(name + ".shouldEnd");
        return allowEnd;
    }
    void textFieldDidEndEditing(TextField&) override { log.push_back(name + ".didEnd"); }
    // The request is logged first, refused or not. The cap applies to the length after the edit:
    // with "a😀b" in the field (4 units) and a cap of 4, one more letter gives 4 - 0 + 1 = 5 and is
    // refused, while deleting the b gives 4 - 1 + 0 = 3 and passes. A cap of zero means no cap.
    bool shouldChangeCharactersInRange(TextField& field, Range range, const std::string& text) override {
        asked.emplace_back(range, text);
        // The search works on bytes, so refused suits ASCII characters. The empty replacement that
        // a deletion sends contains none of them and passes this check.
        if (text.find_first_of(refused) != std::string::npos) {
            return false;
        }
        std::size_t after = platform::text::length16(field.text()) - range.length + platform::text::length16(text);
        return maxLength == 0 || after <= maxLength;
    }
    bool textFieldShouldReturn(TextField& field) override {
        log.push_back(name + ".shouldReturn");
        if (resignOnReturn) {
            field.resignFirstResponder();
        }
        return true;
    }
    bool textFieldShouldClear(TextField&) override {
        log.push_back(name + ".shouldClear");
        return true;
    }

    // Prefix of the log entries, read when a hook runs, so it has to be set before editing begins
    // for two fields to be told apart.
    std::string name = "field";
    std::vector<std::string> log;
    std::vector<std::pair<Range, std::string>> asked;
    std::string refused;
    std::size_t maxLength = 0;
    bool allowBegin = true;
    bool allowEnd = true;
    bool resignOnReturn = false;
};

class TextInputTest : public uitest::UITest {
protected:
    // Fields added this way share one frame and overlap. The tests that add two therefore make the
    // earlier one first responder in code rather than by a tap.
    std::shared_ptr<TextField> addField(const std::shared_ptr<RecordingDelegate>& delegate) {
        auto field = TextField::create({16, 100, 343, 30});
        field->setDelegate(delegate);
        window->addSubview(field);
        return field;
    }
};

TEST_F(TextInputTest, TypingAsksTheHookPerCharacterAndSendsEditingChanged) {
    auto delegate = std::make_shared<RecordingDelegate>();
    delegate->refused = "b";
    auto field = addField(delegate);
    int changes = 0;
    field->addAction([&](Control&) { ++changes; }, ControlEvents::EditingChanged);
    int notified = 0;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        kTextFieldTextDidChangeNotification, field.get(), nullptr, [&](const platform::Notification&) { ++notified; });

    EXPECT_FALSE(field->typeText("abc")) << "typing needs the field to be first responder";
    EXPECT_TRUE(delegate->asked.empty());

    ASSERT_TRUE(field->tap());
    ASSERT_TRUE(field->isFirstResponder());
    ASSERT_TRUE(field->typeText("abc"));
    EXPECT_EQ(field->text(), "ac");
    // The refused b leaves the caret at 1, so c asks for the same range as b did.
    EXPECT_THAT(delegate->asked,
                ElementsAre(std::pair{Range{0, 0}, std::string("a")}, std::pair{Range{1, 0}, std::string("b")},
                            std::pair{Range{1, 0}, std::string("c")}));
    EXPECT_EQ(changes, 2) << "a refused character sends nothing";
    EXPECT_EQ(notified, 2);

    // Range {0, 1} covers the a. The X takes its place, and the caret ends up after it at 1 with
    // nothing selected.
    field->setSelectedRange({0, 1});
    field->typeText("X");
    EXPECT_EQ(delegate->asked.back(), (std::pair{Range{0, 1}, std::string("X")})) << "typing replaces the selection";
    EXPECT_EQ(field->text(), "Xc");
    EXPECT_EQ(field->selectedRange(), (Range{1, 0}));

    field->setText("set in code");
    EXPECT_EQ(changes, 3) << "setting text in code sends nothing";
    // The default center outlives the test and the observer writes to a local by reference, so it
    // has to go before the function returns.
    platform::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(TextInputTest, AMaxLengthHookCountsUTF16UnitsSoEmojiTakeTwo) {
    auto delegate = std::make_shared<RecordingDelegate>();
    delegate->maxLength = 4;
    auto field = addField(delegate);
    ASSERT_TRUE(field->becomeFirstResponder());

    // The first three characters use 1 + 2 + 1 = 4 units and fill the cap. The thumb would bring
    // the total to 8 and the c to 5, so both are refused and the caret stays at 4.
    field->typeText("a\U0001F600b\U0001F44D\U0001F3FDc");  // a, 😀, b, 👍🏽 (one character of 4 units), c
    EXPECT_EQ(field->text(), "a\U0001F600b");
    ASSERT_EQ(delegate->asked.size(), 5u);
    EXPECT_EQ(delegate->asked[1], (std::pair{Range{1, 0}, std::string("\U0001F600")}));
    EXPECT_EQ(delegate->asked[2].first, (Range{3, 0})) << "the emoji moved the caret two units";
    EXPECT_EQ(delegate->asked[3], (std::pair{Range{4, 0}, std::string("\U0001F44D\U0001F3FD")}))
        << "a character with a modifier is one key press";

    ASSERT_TRUE(field->tapDeleteKey());
    ASSERT_TRUE(field->tapDeleteKey());
    // The b occupies unit 3. With it gone the caret stands at 3, and the emoji before it covers
    // units 1 and 2.
    EXPECT_EQ(delegate->asked[5], (std::pair{Range{3, 1}, std::string()}));
    EXPECT_EQ(delegate->asked[6], (std::pair{Range{1, 2}, std::string()})) << "backspace takes the whole emoji";
    EXPECT_EQ(field->text(), "a");
}

// A field that deletes from the end whatever the caret, as a masked field
// does with its separators.
class EndDeletingField : public TextField {
public:
    using TextField::TextField;
    // One key press takes "123-" to "12": first the separator goes, then the 3. The loop strips
    // all trailing dashes, and text that is empty or only dashes ends up empty. Removal is by
    // byte, which suits digits and separators.
    void deleteBackward() override {
        ++deletes;
        std::string t = text();
        while (!t.empty() && t.back() == '-') {
            t.pop_back();
        }
        if (!t.empty()) {
            t.pop_back();
        }
        // Setting the text sends no event by itself, so listeners for edits would miss this one
        // without the explicit send below.
        setText(t);
        sendActionsForControlEvents(ControlEvents::EditingChanged);
    }
    int deletes = 0;
};

TEST_F(TextInputTest, TheDeleteKeyRunsAnOverriddenDeleteBackward) {
    auto field = std::make_shared<EndDeletingField>(Rect{0, 0, 100, 30});
    auto delegate = std::make_shared<RecordingDelegate>();
    field->setDelegate(delegate);
    window->addSubview(field);
    field->setText("123-");
    EXPECT_FALSE(field->tapDeleteKey()) << "not editing: the key is not there";
    ASSERT_TRUE(field->becomeFirstResponder());
    ASSERT_TRUE(field->tapDeleteKey());
    EXPECT_EQ(field->deletes, 1);
    EXPECT_EQ(field->text(), "12");
    EXPECT_TRUE(delegate->asked.empty()) << "the override decides alone";
}

TEST_F(TextInputTest, FirstResponderSwitchesWithBeginAndEndCallbacksInOrder) {
    auto first = std::make_shared<RecordingDelegate>();
    first->name = "email";
    auto second = std::make_shared<RecordingDelegate>();
    second->name = "password";
    second->log = {};
    auto email = addField(first);
    auto password = addField(second);
    std::vector<std::string> events;
    email->addAction([&](Control&) { events.push_back("email.began"); }, ControlEvents::EditingDidBegin);
    email->addAction([&](Control&) { events.push_back("email.ended"); }, ControlEvents::EditingDidEnd);

    ASSERT_TRUE(email->becomeFirstResponder());
    EXPECT_TRUE(email->isEditing());
    // Tapping one field while the other is editing drives the whole hand-over: the old field is
    // asked to end and the new one to begin. Each delegate has its own log, so the order is
    // checked within each field, not between the two.
    ASSERT_TRUE(password->tap());
    EXPECT_THAT(first->log, ElementsAre("email.shouldBegin", "email.didBegin", "email.shouldEnd", "email.didEnd"));
    EXPECT_THAT(second->log, ElementsAre("password.shouldBegin", "password.didBegin"));
    EXPECT_THAT(events, ElementsAre("email.began", "email.ended"));
    EXPECT_EQ(window->firstResponder(), password);
    EXPECT_FALSE(email->isEditing());

    // Permission to end belongs to the old field and permission to begin to the new one. A no from
    // either leaves the first responder unchanged.
    second->allowEnd = false;
    EXPECT_FALSE(email->becomeFirstResponder()) << "the editing field refuses to end";
    EXPECT_EQ(window->firstResponder(), password);
    second->allowEnd = true;

    first->allowBegin = false;
    EXPECT_FALSE(email->becomeFirstResponder());
    EXPECT_EQ(window->firstResponder(), password) << "a refused begin leaves the editing field alone";

    EXPECT_TRUE(window->endEditing(false));
    EXPECT_EQ(window->firstResponder(), nullptr);

    password->becomeFirstResponder();
    password->removeFromSuperview();
    EXPECT_EQ(window->firstResponder(), nullptr) << "leaving the window resigns";
    EXPECT_EQ(second->log.back(), "password.didEnd");
}

TEST_F(TextInputTest, TheReturnKeyAsksTheDelegateAndEndOnExitResigns) {
    auto delegate = std::make_shared<RecordingDelegate>();
    auto field = addField(delegate);
    field->setEnablesReturnKeyAutomatically(true);
    field->becomeFirstResponder();
    EXPECT_FALSE(field->tapReturnKey()) << "an empty field's return key is off";
    // The newline acts as the return key rather than as text. The key works now because the a
    // before it made the field non-empty.
    field->typeText("a\n");
    EXPECT_THAT(delegate->log, ElementsAre("field.shouldBegin", "field.didBegin", "field.shouldReturn"));
    EXPECT_TRUE(field->isFirstResponder()) << "returning alone does not resign";

    // An action for this event, even an empty one, makes the return key end editing. The
    // delegate's resignOnReturn is still false, so it is not the cause.
    field->addAction([](Control&) {}, ControlEvents::EditingDidEndOnExit);
    field->tapReturnKey();
    EXPECT_FALSE(field->isFirstResponder());
}

TEST_F(TextInputTest, TheClearButtonShowsByModeAndClearsThroughTheDelegate) {
    auto delegate = std::make_shared<RecordingDelegate>();
    auto field = addField(delegate);
    // Mode and text both decide: before editing, having text is not enough, and after the clear,
    // being in the right mode is not enough.
    field->setClearButtonMode(TextFieldViewMode::WhileEditing);
    field->setText("123");
    EXPECT_FALSE(field->tapClearButton()) << "not shown until editing";
    field->becomeFirstResponder();
    int changes = 0;
    field->addAction([&](Control&) { ++changes; }, ControlEvents::EditingChanged);
    ASSERT_TRUE(field->tapClearButton());
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(delegate->log.back(), "field.shouldClear");
    EXPECT_FALSE(field->isClearButtonShown()) << "nothing left to clear";
}

TEST_F(TextInputTest, SideViewsJoinTheFieldOnlyWhileTheirModeShowsThem) {
    auto field = addField(std::make_shared<RecordingDelegate>());
    auto code = TextField::create({0, 0, 48, 30});
    code->setAccessibilityIdentifier("TextField_CC_Email");
    field->setLeftView(code);
    // The mode takes effect when it is set and again when editing starts. The side view is taken
    // out of the field rather than hidden, so its superview tells whether it is shown.
    field->setLeftViewMode(TextFieldViewMode::UnlessEditing);
    EXPECT_EQ(code->superview(), field);
    EXPECT_EQ(code->frame(), (Rect{0, 0, 48, 30}));
    field->becomeFirstResponder();
    EXPECT_FALSE(field->isLeftViewShown());
    EXPECT_EQ(code->superview(), nullptr);
    field->setLeftViewMode(TextFieldViewMode::Always);
    EXPECT_EQ(code->superview(), field);
}

TEST_F(TextInputTest, ATapOutsideTheFieldsEndsEditing) {
    auto screen = View::create(window->bounds());
    window->addSubview(screen);
    auto delegate = std::make_shared<RecordingDelegate>();
    delegate->allowEnd = false;  // ending by force overrides the field's wish
    auto field = TextField::create({16, 100, 343, 30});
    field->setDelegate(delegate);
    screen->addSubview(field);
    auto tap = TapGestureRecognizer::create();
    // The screen is captured by reference, so the action does not own the view it is attached to;
    // the local outlives the touches below. Passing true ends editing although the delegate says
    // no, and didEnd is still sent.
    tap->addAction([&](GestureRecognizer&) { screen->endEditing(true); });
    screen->addGestureRecognizer(tap);

    ASSERT_TRUE(field->tap());
    EXPECT_TRUE(Keyboard::shared().isVisible());
    ASSERT_TRUE(field->isFirstResponder()) << "the field won its own tap";
    // The field covers y from 100 to 130, so a touch at 500 lands on the screen view and its
    // recognizer.
    ASSERT_TRUE(screen->simulateTouch(Point{200, 500}));
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(Keyboard::shared().isVisible());
    EXPECT_EQ(delegate->log.back(), "field.didEnd");
}

// A field that refuses paste, as a drop-down field does.
class NoPasteField : public TextField {
public:
    using TextField::TextField;
    bool canPerformAction(const std::string& action) const override {
        return action != kPasteAction && TextField::canPerformAction(action);
    }
};

TEST_F(TextInputTest, PastingIsOneEditAndRespectsTheFieldsActions) {
    auto delegate = std::make_shared<RecordingDelegate>();
    auto field = addField(delegate);
    field->becomeFirstResponder();
    // Typed, these five characters would take five hook calls; pasted, they take one.
    ASSERT_TRUE(field->paste("12 34"));
    EXPECT_THAT(delegate->asked, ElementsAre(std::pair{Range{0, 0}, std::string("12 34")}));

    auto dropDown = std::make_shared<NoPasteField>(Rect{0, 0, 50, 30});
    window->addSubview(dropDown);
    dropDown->becomeFirstResponder();
    EXPECT_FALSE(dropDown->paste("x"));
    EXPECT_EQ(dropDown->text(), "");
}

// Records keyboard announcements for as long as it lives. names and ends grow together, so one
// index describes one notification. The callbacks hold this, so the recorder must stay at its
// address while registered.
class KeyboardRecorder {
public:
    KeyboardRecorder() {
        for (const char* name :
             {kKeyboardWillShowNotification, kKeyboardWillHideNotification, kKeyboardWillChangeFrameNotification}) {
            tokens.push_back(platform::NotificationCenter::defaultCenter().addObserver(
                name, nullptr, nullptr, [this](const platform::Notification& n) {
                    names.push_back(n.name);
                    // A frame that cannot be read becomes an empty rectangle, which keeps the two
                    // lists in step.
                    ends.push_back(rectFromJSON(n.userInfo[kKeyboardFrameEndUserInfoKey]).value_or(Rect{}));
                }));
        }
    }
    // The center outlives the recorder, and an observer left behind would write into a destroyed
    // object.
    ~KeyboardRecorder() {
        for (const auto& token : tokens) {
            platform::NotificationCenter::defaultCenter().removeObserver(token);
        }
    }
    std::vector<std::string> names;
    std::vector<Rect> ends;
    std::vector<platform::NotificationCenter::ObserverToken> tokens;
};

TEST_F(TextInputTest, TheKeyboardAnnouncesItsEndFrameAsFirstRespondersChange) {
    KeyboardRecorder keyboard;
    auto email = addField(std::make_shared<RecordingDelegate>());
    auto plain = View::create({0, 0, 10, 10});
    window->addSubview(plain);

    email->becomeFirstResponder();
    EXPECT_THAT(keyboard.names, ElementsAre(kKeyboardWillChangeFrameNotification, kKeyboardWillShowNotification));
    // The screen is 667 high and the standard keyboard 216, so its top is at 451. Index 1 is the
    // will-show notification, the second of the pair.
    EXPECT_EQ(keyboard.ends[1], (Rect{0, 667 - 216, 375, 216}));
    EXPECT_TRUE(Keyboard::shared().isVisible());

    // A field with a picker and a Done bar shows those instead, and a
    // person can touch them.
    auto picker = PickerView::create({0, 0, 320, 180});
    auto toolbar = Toolbar::create({0, 0, 320, 44});
    bool done = false;
    toolbar->setItems(
        {BarButtonItem::withSystemItem(BarButtonItem::SystemItem::FlexibleSpace),
         BarButtonItem::withTitle("Done", BarButtonItem::Style::Plain, [&](BarButtonItem&) { done = true; })});
    auto country = addField(std::make_shared<RecordingDelegate>());
    country->setInputView(picker);
    country->setInputAccessoryView(toolbar);
    // Both lists are cleared together so that index 1 again means the second notification of the
    // next change.
    keyboard.names.clear();
    keyboard.ends.clear();
    country->becomeFirstResponder();
    EXPECT_THAT(keyboard.names, ElementsAre(kKeyboardWillChangeFrameNotification, kKeyboardWillShowNotification))
        << "moving between fields keeps the keyboard up";
    // Bar and picker heights add up to 44 + 180 = 224, which puts the top at 443. The bar comes
    // first, so the picker starts at 443 + 44 = 487, and it is widened from 320 to 375.
    EXPECT_EQ(keyboard.ends[1], (Rect{0, 667 - 224, 375, 224}));
    EXPECT_EQ(picker->window(), Keyboard::shared().window());
    EXPECT_EQ(picker->frame(), (Rect{0, 487, 375, 180}));
    // Index 1 is the Done item, as the flexible space takes index 0.
    ASSERT_TRUE(std::static_pointer_cast<Control>(toolbar->viewForItem(1))->tap());
    EXPECT_TRUE(done);

    keyboard.names.clear();
    keyboard.ends.clear();
    country->resignFirstResponder();
    EXPECT_THAT(keyboard.names, ElementsAre(kKeyboardWillChangeFrameNotification, kKeyboardWillHideNotification));
    EXPECT_EQ(keyboard.ends[1], (Rect{0, 667, 375, 224})) << "it ends below the screen";
    EXPECT_EQ(picker->window(), nullptr);
    EXPECT_FALSE(picker->spinToRow(0, 0)) << "off screen, out of reach";

    Keyboard::shared().simulateShow({0, 400, 375, 267});
    EXPECT_EQ(keyboard.ends.back(), (Rect{0, 400, 375, 267}));
}

// A passcode row: takes digits as typed keys up to four.
class PasscodeRow : public KeyInputView {
public:
    using KeyInputView::KeyInputView;
    bool hasText() const override { return !code.empty(); }
    // The length is checked before appending, so the limit of four relies on keys arriving one at
    // a time. typeText sends them that way: of "12345" the first four are added and the 5 is
    // dropped.
    void insertText(std::string_view text) override {
        if (code.size() < 4) {
            code += text;
        }
    }
    void deleteBackward() override {
        if (!code.empty()) {
            code.pop_back();
        }
    }
    void touchesBegan(Point) override { becomeFirstResponder(); }
    std::string code;
};

TEST_F(TextInputTest, AKeyInputViewTakesFirstResponderAndKeys) {
    auto row = std::make_shared<PasscodeRow>(Rect{0, 0, 200, 40});
    window->addSubview(row);
    EXPECT_FALSE(row->typeText("1"));
    ASSERT_TRUE(row->simulateTouch());
    EXPECT_TRUE(row->isFirstResponder());
    EXPECT_TRUE(Keyboard::shared().isVisible());
    row->typeText("12345");
    EXPECT_EQ(row->code, "1234");
    row->tapDeleteKey();
    EXPECT_EQ(row->code, "123");
    EXPECT_TRUE(row->hasText());
}

class LinkCatcher : public TextViewDelegate {
public:
    bool shouldChangeTextInRange(TextView&, Range range, const std::string& text) override {
        ranges.emplace_back(range, text);
        return true;
    }
    void textViewDidChange(TextView&) override { ++changes; }
    std::vector<std::pair<Range, std::string>> ranges;
    int changes = 0;
};

TEST_F(TextInputTest, TextViewsTypeThroughTheirHookAndFindTheCharacterAtAPoint) {
    auto view = TextView::create({0, 0, 100, 200});
    auto delegate = std::make_shared<LinkCatcher>();
    view->setDelegate(delegate);
    window->addSubview(view);
    ASSERT_TRUE(view->becomeFirstResponder());
    view->typeText("ab");
    EXPECT_THAT(delegate->ranges,
                ElementsAre(std::pair{Range{0, 0}, std::string("a")}, std::pair{Range{1, 0}, std::string("b")}));
    EXPECT_EQ(delegate->changes, 2);

    // Turning editing off blocks typing but not text set in code, which the rest of the test
    // depends on.
    view->setEditable(false);
    EXPECT_FALSE(view->typeText("c"));
    // 10-point text: 5 points a character, 12 a line; 100 wide, so the
    // first line breaks after the space that follows "0123456789".
    view->setFont(Font::systemFont(10));
    view->setText("0123456789 0123456789 xy");
    // The text has 24 characters, 11 on the first line and 13 on the second, as both long words
    // together would need 21 * 5 = 105 points. Column is x / 5 and line is y / 12, both rounded
    // down: {30, 14} is column 6 of the second line, so 11 + 6 = 17.
    EXPECT_EQ(view->characterIndexAt({12, 2}), 2u);
    EXPECT_EQ(view->characterIndexAt({3, 14}), 11u) << "the second line starts after the first space";
    EXPECT_EQ(view->characterIndexAt({30, 14}), 17u);
    EXPECT_EQ(view->characterIndexAt({90, 2}), 10u) << "right of a line that wrapped: its last character";
    // An x of 68 is column 13, one past the end of the second line, and 11 + 13 = 24. A result
    // equal to the text length means no character was hit, so check for it before indexing the
    // text.
    EXPECT_EQ(view->characterIndexAt({68, 14}), 24u) << "after the last character: none";
    EXPECT_EQ(view->characterIndexAt({3, 30}), 24u) << "below the text: none";
}

}  // namespace
