/*
 * Drives a passcode row that takes key input itself and shows it in a line of boxes. Text arrives
 * from simulated typing, from direct calls to the key-input methods or from the passcode setter,
 * and the tests read it back from the view, from the boxes and from a delegate that records each
 * report. A report is due whenever a refresh finds as many characters as there are boxes, so the
 * number of reports matters as much as their content. The shopper steps reach the view by its
 * identifier, which the set-up assigns before adding the view to the window.
 */
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDPasscodeView.h"

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ui/Keyboard.h"
#include "platform/ui/TextField.h"
#include "tests/platform/ui/UITestFixture.h"
#include "tests/support/ShopperSteps.h"

namespace {

namespace ui = platform::ui;
namespace shopper = testsupport::shopper;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kPasscodeId = "PasscodeView_Test";

class RecordingPasscodeDelegate : public TRQRPDPasscodeViewDelegate {
public:
    // Appends instead of overwriting, so a repeated report of the same passcode shows up as a
    // second entry.
    void passcodeView(TRQRPDPasscodeView&, const std::string& passcode) override { reported.push_back(passcode); }
    std::vector<std::string> reported;
};

class TRQRPDPasscodeViewTest : public uitest::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        // The number of boxes is left unset, because one test depends on the initial count of
        // zero.
        passcode = TRQRPDPasscodeView::initWithFrame({40, 200, 295, 50});
        passcode->setAccessibilityIdentifier(kPasscodeId);
        window->addSubview(passcode);
    }

    // Four boxes, then the delegate: the order a screen sets them up in.
    void useFourBoxes() {
        passcode->setNumberOfFields(4);
        passcode->setDelegate(delegate);
    }

    // What each box shows: its text and whether it is in the highlight colour.
    std::vector<std::string> boxes() const {
        std::vector<std::string> shown;
        for (const auto& view : passcode->boxes()) {
            const auto& box = dynamic_cast<const ui::TextField&>(*view);
            const bool highlighted = box.textColor() == passcode->highlightColor();
            // The text must be in exactly one of the two colours. The check would fail if both
            // were set to the same colour.
            EXPECT_EQ(highlighted, box.textColor() != passcode->normalColor());
            shown.push_back(box.text() + (highlighted ? "+" : "-"));
        }
        return shown;
    }

    std::shared_ptr<TRQRPDPasscodeView> passcode;
    std::shared_ptr<RecordingPasscodeDelegate> delegate = std::make_shared<RecordingPasscodeDelegate>();
};

TEST_F(TRQRPDPasscodeViewTest, TypingFillsTheBoxesAndReportsTheCompletePasscodeOnce) {
    useFourBoxes();
    ASSERT_TRUE(shopper::type(kPasscodeId, "12"));
    // A filled box holds its character in the highlight colour; an empty one holds "*" in the
    // normal colour.
    EXPECT_THAT(boxes(), ElementsAre("1+", "2+", "*-", "*-"));
    EXPECT_THAT(delegate->reported, IsEmpty());

    ASSERT_TRUE(shopper::type(kPasscodeId, "34"));
    EXPECT_THAT(delegate->reported, ElementsAre("1234"));
    EXPECT_THAT(boxes(), ElementsAre("1+", "2+", "3+", "4+"));

    ASSERT_TRUE(shopper::type(kPasscodeId, "5"));
    EXPECT_EQ(passcode->passcode(), "1234") << "a fifth key changes nothing";
    EXPECT_THAT(delegate->reported, ElementsAre("1234")) << "and reports nothing";

    // Deleting makes the row incomplete again, so the next key completes it a second time and
    // brings a second report, "1235".
    EXPECT_TRUE(passcode->tapDeleteKey());
    EXPECT_EQ(passcode->passcode(), "123");
    ASSERT_TRUE(shopper::type(kPasscodeId, "5"));
    EXPECT_THAT(delegate->reported, ElementsAre("1234", "1235"));
}

TEST_F(TRQRPDPasscodeViewTest, ATooLongPasscodeIsCutToOneFewerThanTheBoxes) {
    useFourBoxes();
    // Unlike a surplus key, which is ignored, a surplus value given to the setter is cut to the
    // box count minus one. Six characters for four boxes leave "123", which is incomplete and
    // therefore not reported.
    passcode->setPasscode("123456");
    EXPECT_EQ(passcode->passcode(), "123");
    EXPECT_THAT(delegate->reported, IsEmpty());

    passcode->setPasscode("1234");  // exactly the boxes: kept, complete
    EXPECT_THAT(delegate->reported, ElementsAre("1234"));
    // The same rule applies when boxes are taken away: "1234" is too long for three, so two
    // characters remain and no further report follows.
    passcode->setNumberOfFields(3);  // fewer boxes cut what is there
    EXPECT_EQ(passcode->passcode(), "12");
    EXPECT_EQ(passcode->boxes().size(), 3u);

    passcode->setPasscode(std::nullopt);
    EXPECT_EQ(passcode->passcode(), "") << "absent is stored as empty";
    EXPECT_THAT(delegate->reported, ElementsAre("1234"));
}

TEST_F(TRQRPDPasscodeViewTest, TheBoxesAreSecureCentredFieldsThatTakeNoTouches) {
    passcode->setNumberOfFields(6);
    ASSERT_EQ(passcode->boxes().size(), 6u);
    for (const auto& view : passcode->boxes()) {
        // A box that is not a text field would make this cast throw and fail the test.
        const auto& box = dynamic_cast<const ui::TextField&>(*view);
        EXPECT_TRUE(box.isSecureTextEntry());
        EXPECT_EQ(box.textAlignment(), ui::TextAlignment::Center);
        EXPECT_FALSE(box.isUserInteractionEnabled());
        EXPECT_EQ(box.font().pointSize(), 25);
    }
    const auto& stack = *passcode->stackView();
    EXPECT_EQ(stack.axis(), ui::StackView::Axis::Horizontal);
    EXPECT_EQ(stack.distribution(), ui::StackView::Distribution::FillEqually);
    EXPECT_EQ(stack.alignment(), ui::StackView::Alignment::Fill);
    EXPECT_EQ(stack.spacing(), 5);
    EXPECT_FALSE(stack.isUserInteractionEnabled());
    EXPECT_FALSE(passcode->stackConstraints().empty());
    // The constraints turn into frames during layout, so it has to run before the frames are
    // compared.
    passcode->layoutIfNeeded();
    EXPECT_EQ(stack.frame(), passcode->bounds()) << "pinned to the four edges";

    // Values below one are raised to one. A count of zero is thus only the state before the setter
    // is first called.
    for (const int count : {0, 1, -3}) {
        passcode->setNumberOfFields(count);
        EXPECT_EQ(passcode->numberOfFields(), 1) << count;
        EXPECT_EQ(passcode->boxes().size(), 1u) << count;
    }
}

TEST_F(TRQRPDPasscodeViewTest, WithoutBoxesTypingIsNotLimitedAndOnlyTheEmptyPasscodeIsReported) {
    EXPECT_EQ(passcode->numberOfFields(), 0);
    passcode->setDelegate(delegate);
    // The colour change causes the refresh. With no boxes and no characters the lengths are equal,
    // 0 and 0, so the empty passcode counts as complete.
    passcode->setHighlightColor(ui::Color::blueColor());
    EXPECT_THAT(delegate->reported, ElementsAre("")) << "every refresh reports the empty passcode as complete";

    // Once something is typed, the length no longer equals the box count of zero, so none of the
    // eight keys brings a report.
    ASSERT_TRUE(shopper::type(kPasscodeId, "12345678"));
    EXPECT_EQ(passcode->passcode(), "12345678");
    EXPECT_THAT(delegate->reported, ElementsAre(""));
}

TEST_F(TRQRPDPasscodeViewTest, AColourChangeWhileCompleteReportsThePasscodeAgain) {
    useFourBoxes();
    passcode->setPasscode("9876");
    // Each colour setter refreshes the row, and a refresh of a complete row reports again: one
    // report from the passcode setter and one from each colour. A delegate must therefore cope
    // with the same passcode arriving repeatedly.
    passcode->setHighlightColor(ui::Color::redColor());
    passcode->setNormalColor(ui::Color::greenColor());
    EXPECT_THAT(delegate->reported, ElementsAre("9876", "9876", "9876"));
    EXPECT_THAT(boxes(), ElementsAre("9+", "8+", "7+", "6+"));
}

TEST_F(TRQRPDPasscodeViewTest, DeletingRemovesOneCharacterAndAsksForARedrawEvenWhenEmpty) {
    useFourBoxes();
    passcode->setPasscode("12");
    // Read after the setter, so that only redraws requested by the deletions are counted. Three
    // deletions meet two characters; the third finds nothing to remove and still asks for a
    // redraw.
    const int redraws = passcode->displayRequestCount();
    passcode->deleteBackward();
    passcode->deleteBackward();
    passcode->deleteBackward();
    EXPECT_EQ(passcode->passcode(), "");
    EXPECT_FALSE(passcode->hasText());
    EXPECT_EQ(passcode->displayRequestCount(), redraws + 3);
    EXPECT_THAT(boxes(), ElementsAre("*-", "*-", "*-", "*-"));
}

TEST_F(TRQRPDPasscodeViewTest, ATouchMakesItFirstResponderAndTheKeyboardShows) {
    useFourBoxes();
    EXPECT_TRUE(passcode->canBecomeFirstResponder());
    ASSERT_TRUE(shopper::tap(kPasscodeId));
    EXPECT_TRUE(passcode->isFirstResponder());
    EXPECT_TRUE(ui::Keyboard::shared().isVisible());

    auto pad = ui::View::create({0, 0, 375, 260});
    pad->setAccessibilityIdentifier("Test_InputView");
    passcode->setInputView(pad);
    passcode->setinputAccessoryView(ui::View::create({0, 0, 375, 44}));
    // Editing ends first, so that the next tap brings the keyboard up afresh with the replacement
    // view in place.
    ASSERT_TRUE(shopper::endEditing(kPasscodeId));
    EXPECT_FALSE(ui::Keyboard::shared().isVisible());
    ASSERT_TRUE(shopper::tap(kPasscodeId));
    EXPECT_EQ(shopper::find("Test_InputView"), pad) << "the replacement input view shows in the keyboard's window";
    EXPECT_NE(passcode->inputAccessoryView(), nullptr);
}

TEST_F(TRQRPDPasscodeViewTest, DisabledKeyInputResignsAndIgnoresTypingButNotCode) {
    useFourBoxes();
    ASSERT_TRUE(shopper::type(kPasscodeId, "12"));
    passcode->setKeyInputEnabled(false);
    EXPECT_FALSE(passcode->isFirstResponder());
    EXPECT_FALSE(ui::Keyboard::shared().isVisible());
    // The shopper's typing fails as a whole here, as the view has given up first responder.
    EXPECT_FALSE(shopper::type(kPasscodeId, "3"));
    passcode->insertText("3");
    passcode->deleteBackward();
    EXPECT_EQ(passcode->passcode(), "12");

    // The setter does not depend on the key-input flag, so code can still clear the row while
    // typing is disabled.
    passcode->setPasscode(std::nullopt);  // the screen clears it
    EXPECT_EQ(passcode->passcode(), "");

    passcode->setKeyInputEnabled(true);
    ASSERT_TRUE(shopper::type(kPasscodeId, "7"));
    EXPECT_EQ(passcode->passcode(), "7");
}

TEST_F(TRQRPDPasscodeViewTest, DecodedFromAnArchiveItKeepsItsSubviewsAndAddsTheStack) {
    auto background = ui::View::create();
    auto archived = TRQRPDPasscodeView::initWithCoder({{0, 0, 200, 40}, {background}});
    // One decoded subview plus the stack, which is appended after it.
    ASSERT_EQ(archived->subviews().size(), 2u);
    EXPECT_EQ(archived->subviews().front(), background);
    EXPECT_EQ(archived->subviews().back(), archived->stackView());
    EXPECT_EQ(archived->passcode(), "");
    EXPECT_EQ(archived->highlightColor(), ui::Color::darkGrayColor());
    EXPECT_EQ(archived->normalColor(), ui::Color::lightGrayColor());
}

TEST_F(TRQRPDPasscodeViewTest, TheDumpShowsHowManyCharactersWereTypedNotWhichOnes) {
    useFourBoxes();
    passcode->setPasscode("8642");
    const std::string dump = passcode->dumpDescription();
    EXPECT_EQ(dump.find("8642"), std::string::npos) << dump;
    // Requiring the count keeps the check above from passing on a dump that says nothing about the
    // passcode.
    EXPECT_NE(dump.find("typed=4"), std::string::npos) << dump;
}

}  // namespace
