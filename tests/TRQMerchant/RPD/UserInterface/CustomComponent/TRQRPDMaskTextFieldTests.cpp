// The masked national-ID input as the registration form uses it: the
// screen's text-field delegate forwards the change hook for the masked
// field to the field, and the shopper types, deletes and pastes.
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDMaskTextField.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDMaskInputFieldView.h"
#include "platform/ui/ViewQuery.h"
#include "tests/platform/ui/UITestFixture.h"
#include "tests/support/RunLoopHelpers.h"

namespace {

namespace ui = platform::ui;
using ::testing::ElementsAre;

constexpr const char* kFieldId = "TextField_InputField_Registration_NationalID";

// The screen's part: forwards the masked field's change hook and records
// the texts its editing-changed handler sees.
class Screen : public ui::TextFieldDelegate {
public:
    bool shouldChangeCharactersInRange(ui::TextField& field, platform::Range range, const std::string& text) override {
        if (auto* masked = dynamic_cast<TRQRPDMaskTextField*>(&field)) {
            return masked->shouldChangeCharactersInRange(range, text);
        }
        return true;
    }
    std::vector<std::string> seen;
};

class TRQRPDMaskTextFieldTest : public uitest::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        input = TRQRPDMaskInputFieldView::initWithFrame({20, 100, 335, 70});
        input->setAccessibilityIdentifier("InputField_Registration_NationalID");
        input->setInputFieldDelegate(screen);
        window->addSubview(input);
        field()->addAction(
            [this](ui::Control& control) { screen->seen.push_back(dynamic_cast<ui::TextField&>(control).text()); },
            ui::ControlEvents::EditingChanged);
    }

    std::shared_ptr<TRQRPDMaskTextField> field() { return ui::findView<TRQRPDMaskTextField>(window, kFieldId); }
    void useMask(std::optional<std::string> mask) { field()->setFormat(std::move(mask)); }
    // The shopper taps the field and types `keys` one at a time, the form
    // catching up after each.
    std::vector<std::string> typeKeys(const std::string& keys) {
        auto target = field();
        EXPECT_TRUE(target->simulateTouch());
        std::vector<std::string> shown;
        for (char key : keys) {
            EXPECT_TRUE(target->typeText(std::string(1, key)));
            testsupport::drainMain();
            shown.push_back(target->text());
        }
        return shown;
    }
    std::string afterDelete() {
        EXPECT_TRUE(field()->tapDeleteKey());
        testsupport::drainMain();
        return field()->text();
    }
    std::string afterPaste(const std::string& text) {
        auto target = field();
        EXPECT_TRUE(target->simulateTouch());
        EXPECT_TRUE(target->paste(text));
        testsupport::drainMain();
        return target->text();
    }

    std::shared_ptr<Screen> screen = std::make_shared<Screen>();
    std::shared_ptr<TRQRPDMaskInputFieldView> input;
};

TEST_F(TRQRPDMaskTextFieldTest, TheNibGivesAMaskedFieldOnTheNumberPadAndAMessageLabel) {
    ASSERT_NE(field(), nullptr);
    EXPECT_EQ(field(), input->textField());
    EXPECT_EQ(ui::findViewByAccessibilityIdentifier(window, "Label_InputField_Registration_NationalID"),
              input->errorLabel());
    EXPECT_EQ(input->accessibilityIdentifier(), "InputField_Registration_NationalID");
    EXPECT_EQ(field()->delegate(), screen);
    EXPECT_EQ(field()->keyboardType(), ui::KeyboardType::ASCIICapableNumberPad);
    EXPECT_NE(field()->bottomBorder(), nullptr);
}

TEST_F(TRQRPDMaskTextFieldTest, TypedDigitsAreLaidOutOneTurnLaterAndTheScreenSeesTheLayout) {
    useMask("ddd-ddd");
    EXPECT_THAT(typeKeys("1234567"), ElementsAre("1", "12", "123-", "123-4", "123-45", "123-456", "123-456"));
    EXPECT_EQ(field()->unformattedText(), "123456");
    EXPECT_EQ(field()->currentFormattedText(), "123-456");
    // The raw key, then the layout the field wrote, for every key.
    EXPECT_THAT(std::vector<std::string>(screen->seen.begin(), screen->seen.begin() + 6),
                ElementsAre("1", "1", "12", "12", "123", "123-"));

    // Until the main queue turns, the raw edit shows.
    useMask("dd.dd.dddd");
    field()->setText("");
    ASSERT_TRUE(field()->typeText("1234"));
    EXPECT_EQ(field()->text(), "1234");
    testsupport::drainMain();
    EXPECT_EQ(field()->text(), "12.34.");
}

TEST_F(TRQRPDMaskTextFieldTest, BackspaceTakesTheLastDigitWithTheSeparatorsBeforeIt) {
    useMask("ddd-ddd");
    typeKeys("1234");
    EXPECT_EQ(afterDelete(), "123");
    typeKeys("4");
    ASSERT_EQ(field()->text(), "123-4");
    EXPECT_EQ(afterDelete(), "123");
    EXPECT_EQ(afterDelete(), "12");
    EXPECT_EQ(afterDelete(), "1");
    EXPECT_EQ(afterDelete(), "");
    EXPECT_EQ(afterDelete(), "");

    // The caret in the middle still deletes from the end.
    typeKeys("12345");
    field()->setSelectedRange({1, 0});
    EXPECT_EQ(afterDelete(), "123-4");
    // So does any one-character deletion that reaches the change hook (a
    // cut of one selected character).
    field()->setSelectedRange({1, 1});
    EXPECT_FALSE(field()->insertText(""));
    testsupport::drainMain();
    EXPECT_EQ(field()->text(), "123");
    // Other edits pass the hook.
    field()->setSelectedRange({0, 2});
    EXPECT_TRUE(field()->insertText(""));
    testsupport::drainMain();
    EXPECT_EQ(field()->text(), "3");
}

TEST_F(TRQRPDMaskTextFieldTest, PastedLettersEmojiAndOverlongTextLeaveTheDigitsTheMaskHolds) {
    useMask("ddd-ddd");
    EXPECT_EQ(afterPaste("12 34 56"), "123-456");
    field()->setText("");
    EXPECT_EQ(afterPaste("1234567890"), "123-456");
    field()->setText("");
    EXPECT_EQ(afterPaste("a\xF0\x9F\x98\x80"
                         "1b2"),
              "12");
    EXPECT_EQ(field()->unformattedText(), "12");
    // Typed letters and emoji vanish the same way.
    EXPECT_THAT(typeKeys("x"), ElementsAre("12"));
    ASSERT_TRUE(field()->typeText("\xF0\x9F\x98\x80"));
    testsupport::drainMain();
    EXPECT_EQ(field()->text(), "12");
}

TEST_F(TRQRPDMaskTextFieldTest, DigitsTheMaskWritesItselfAreNotPartOfTheValue) {
    useMask("+1 ddd");
    EXPECT_THAT(typeKeys("234"), ElementsAre("+1 2", "+1 23", "+1 234"));
    EXPECT_EQ(field()->unformattedText(), "234");
    EXPECT_EQ(afterDelete(), "+1 23");
    EXPECT_EQ(field()->unformattedText(), "23");

    field()->setFormat("ddd-ddd");
    field()->setText("123-456");
    EXPECT_EQ(field()->unformattedText(), "123456");
}

TEST_F(TRQRPDMaskTextFieldTest, WithoutAUsableMaskTheFieldKeepsTheTypedDigits) {
    for (const auto& mask : std::vector<std::optional<std::string>>{std::nullopt, "", "--", "+()"}) {
        SCOPED_TRACE(mask.value_or("(none)"));
        useMask(mask);
        field()->setText("");
        EXPECT_THAT(typeKeys("1a2"), ElementsAre("1", "1", "12"));
        EXPECT_EQ(field()->unformattedText(), "12");
        EXPECT_EQ(afterDelete(), "") << "a backspace without a mask empties the field";
    }
    // A mask shorter than the number keeps what fits.
    useMask("d");
    EXPECT_THAT(typeKeys("12"), ElementsAre("1", "1"));
}

TEST_F(TRQRPDMaskTextFieldTest, AFieldGoneBeforeItsTurnIsLeftAlone) {
    auto loose = TRQRPDMaskTextField::initWithFrame({0, 0, 200, 30});
    loose->setFormat("ddd-ddd");
    window->addSubview(loose);
    ASSERT_TRUE(loose->simulateTouch());
    ASSERT_TRUE(loose->typeText("1234"));
    std::weak_ptr<TRQRPDMaskTextField> weak = loose;
    loose->removeFromSuperview();
    loose.reset();
    EXPECT_TRUE(weak.expired()) << "the scheduled layout holds the field only weakly";
    testsupport::drainMain();
}

}  // namespace
