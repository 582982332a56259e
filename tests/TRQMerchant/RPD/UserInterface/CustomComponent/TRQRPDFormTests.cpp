// A small form built from the widgets as a screen builds one: two labelled
// inputs and a Continue button that is enabled only while both inputs are
// valid, re-validated when the editing of a field ends.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDButton.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDInputFieldView.h"
#include "platform/ui/ViewQuery.h"
#include "tests/platform/ui/UITestFixture.h"

namespace {

namespace ui = platform::ui;

const ui::Color kContinueBlue(0, 0.47843137254901963, 1);
constexpr const char* kNameMessage = "Enter your name";
constexpr const char* kCodeMessage = "Enter the 4-digit code";

// The screen's part: the fields' delegate, with trivial rules of its own
// (a name is any text; a code is four digits).
class Form : public ui::TextFieldDelegate {
public:
    // Both inputs report here, and the address of the field tells them apart. Each call renews the
    // flag and message of the field that ended and leaves the other's as they were, so the button
    // is set from one new result and one remembered one.
    void textFieldDidEndEditing(ui::TextField& field) override {
        if (&field == name->textField().get()) {
            nameValid = !field.text().empty();
            name->errorLabel()->setText(nameValid ? "" : kNameMessage);
        } else if (&field == code->textField().get()) {
            // Both halves are needed: "12" has digits but the wrong length, and "12a4" has the
            // length but not just digits.
            codeValid = field.text().size() == 4 && field.text().find_first_not_of("0123456789") == std::string::npos;
            code->errorLabel()->setText(codeValid ? "" : kCodeMessage);
        }
        continueButton->setEnabled(nameValid && codeValid);
    }
    // The code field takes at most four characters.
    bool shouldChangeCharactersInRange(ui::TextField& field, platform::Range range, const std::string& text) override {
        // Works out the length after the edit: the present size, less the characters replaced,
        // plus the new ones. Adding "4" to "123" gives 3 - 0 + 1 = 4 and is allowed; adding "5" to
        // "1234" gives 5 and is refused. The name field passes at the first test and has no limit.
        return &field != code->textField().get() || field.text().size() - range.length + text.size() <= 4;
    }

    std::shared_ptr<TRQRPDInputFieldView> name;
    std::shared_ptr<TRQRPDInputFieldView> code;
    std::shared_ptr<TRQRPDButton> continueButton;
    // Both flags start false, so a field that has not been edited yet keeps Continue disabled.
    bool nameValid = false;
    bool codeValid = false;
};

class TRQRPDFormTest : public uitest::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        form->name = TRQRPDInputFieldView::initWithFrame({20, 100, 335, 70});
        form->code = TRQRPDInputFieldView::initWithFrame({20, 180, 335, 70});
        form->continueButton = TRQRPDButton::create({20, 600, 335, 48});
        form->name->setAccessibilityIdentifier("InputField_Test_Name");
        form->code->setAccessibilityIdentifier("InputField_Test_Code");
        form->continueButton->setAccessibilityIdentifier("Button_Test_Continue");
        for (const auto& input : {form->name, form->code}) {
            // The form is the delegate of both inputs, so the end of editing in either one decides
            // about the button.
            input->setInputFieldDelegate(form);
            window->addSubview(input);
        }
        form->continueButton->setCornerRadius(5);
        form->continueButton->setBackgroundColor(kContinueBlue);
        form->continueButton->setDisabledBackgroundColor(ui::Color::lightGrayColor());
        // Disabling comes after both colours are set. It saves the blue for later and shows the
        // grey; done earlier, it would save a missing background and enabling would not bring the
        // blue back.
        form->continueButton->setEnabled(false);
        form->continueButton->addAction([this](ui::Control&) { ++continued; }, ui::ControlEvents::TouchUpInside);
        window->addSubview(form->continueButton);
    }

    // Completes the identifier of the inner text field, so "Code" looks for
    // "TextField_InputField_Test_Code".
    std::shared_ptr<ui::TextField> field(const std::string& input) {
        return ui::findView<ui::TextField>(window, "TextField_InputField_Test_" + input);
    }
    // The label is used without a null check, so the input has to be in the window already.
    std::string message(const std::string& input) {
        return ui::findView<ui::Label>(window, "Label_InputField_Test_" + input)->text();
    }
    // The shopper taps the field and types into it.
    void typeInto(const std::string& input, const std::string& text) {
        auto target = field(input);
        // A failed assertion here leaves this helper but not the test that called it, which goes
        // on with its next line.
        ASSERT_TRUE(target->simulateTouch());
        ASSERT_TRUE(target->typeText(text));
    }
    // The shopper taps outside the fields: editing ends.
    void dismissKeyboard() { window->endEditing(true); }
    std::shared_ptr<ui::Button> continueButton() { return ui::findView<ui::Button>(window, "Button_Test_Continue"); }

    std::shared_ptr<Form> form = std::make_shared<Form>();
    int continued = 0;
};

TEST_F(TRQRPDFormTest, MessagesShowWhenEditingEndsAndContinueEnablesOnlyWhileBothFieldsAreValid) {
    EXPECT_FALSE(continueButton()->isEnabled());
    EXPECT_EQ(continueButton()->backgroundColor(), ui::Color::lightGrayColor());

    typeInto("Code", "12");
    EXPECT_EQ(message("Code"), "") << "no message while the shopper is still typing";
    // The empty text adds nothing to the name; the call is there to move the editing from one
    // field to the other.
    typeInto("Name", "");  // tapping the next field ends the code's editing
    EXPECT_EQ(message("Code"), kCodeMessage);
    EXPECT_EQ(message("Name"), "");
    dismissKeyboard();
    EXPECT_EQ(message("Name"), kNameMessage);
    EXPECT_FALSE(continueButton()->isEnabled());
    EXPECT_FALSE(continueButton()->tap());

    // The name becomes valid while the code still holds "12" and its flag is still false from when
    // its editing ended.
    typeInto("Name", "Ada");
    dismissKeyboard();
    EXPECT_EQ(message("Name"), "");
    EXPECT_FALSE(continueButton()->isEnabled()) << "the code is still invalid";

    typeInto("Code", "3456");  // only "34" fits behind "12"
    dismissKeyboard();
    EXPECT_EQ(field("Code")->text(), "1234");
    EXPECT_EQ(message("Code"), "");
    EXPECT_TRUE(continueButton()->isEnabled());
    // The blue was saved when SetUp disabled the button, and several repeated disables since then
    // have not replaced it with grey.
    EXPECT_EQ(continueButton()->backgroundColor(), kContinueBlue);
    EXPECT_TRUE(continueButton()->tap());
    EXPECT_EQ(continued, 1);

    auto name = field("Name");
    ASSERT_TRUE(name->simulateTouch());
    // Three deletes empty "Ada". The code is not touched and stays valid, so the name alone
    // disables the button again.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(name->tapDeleteKey());
    }
    dismissKeyboard();
    EXPECT_EQ(message("Name"), kNameMessage);
    EXPECT_FALSE(continueButton()->isEnabled());
    EXPECT_EQ(continueButton()->backgroundColor(), ui::Color::lightGrayColor());
    EXPECT_FALSE(continueButton()->tap());
    // The count stays at 1 from the earlier tap, so the refused tap did not run the action.
    EXPECT_EQ(continued, 1);
}

}  // namespace
