/*
 * Exercises a container view whose text field and message label come from a nib that has the view
 * as its owner. The tests build the view from a frame, from an archive and from a nib they
 * register themselves. They then follow two things the container passes inward: its accessibility
 * identifier, which reaches the field and the label behind prefixes, and its input delegate, which
 * becomes the field's own delegate. Lookups by identifier start from the fixture's window, so
 * those tests add the view to it first.
 */
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDInputFieldView.h"

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ui/Label.h"
#include "platform/ui/Nib.h"
#include "platform/ui/ViewQuery.h"
#include "tests/platform/ui/UITestFixture.h"

namespace {

namespace ui = platform::ui;
using ::testing::ElementsAre;

// Refuses spaces and records what the change hook was asked.
class NoSpaces : public ui::TextFieldDelegate {
public:
    // Records before answering, so refused text is listed too. Only a text that is exactly one
    // space is refused; a longer string with a space in it would pass.
    bool shouldChangeCharactersInRange(ui::TextField&, platform::Range, const std::string& text) override {
        asked.push_back(text);
        return text != " ";
    }
    std::vector<std::string> asked;
};

class TRQRPDInputFieldViewTest : public uitest::UITest {};

TEST_F(TRQRPDInputFieldViewTest, TheNibGivesAFieldAndAMessageLabelInsideTheContainer) {
    // Pins the starting state: with a nib already registered under this name, the layout checked
    // below could come from that one.
    EXPECT_FALSE(ui::Nib::exists("TRQRPDInputFieldView")) << "the fixture starts with no nib registered";
    auto input = TRQRPDInputFieldView::initWithFrame({20, 100, 335, 70});
    const auto field = input->textField();
    const auto label = input->errorLabel();
    ASSERT_NE(field, nullptr);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(input->containerView(), nullptr);
    // ElementsAre fixes the order as well as the members: field first, label second, nothing else.
    EXPECT_THAT(input->containerView()->subviews(), ElementsAre(field, label));
    EXPECT_NE(field->bottomBorder(), nullptr) << "the nib's field is decoded with the common set-up";
    EXPECT_EQ(field->leftViewMode(), ui::TextFieldViewMode::Always) << "and woken from the nib";
    EXPECT_EQ(label->text(), "");
    EXPECT_GE(label->frame().minY(), field->frame().maxY()) << "the message sits under the field";

    // Decoded from a storyboard with its own subviews: no nib, no outlets.
    auto archived = TRQRPDInputFieldView::initWithCoder({{0, 0, 335, 70}, {ui::View::create()}});
    EXPECT_EQ(archived->textField(), nullptr);
    EXPECT_EQ(archived->containerView(), nullptr);
    archived->setAccessibilityIdentifier("InputField_Test");  // nothing inside to hand it to
    EXPECT_EQ(archived->accessibilityIdentifier(), "InputField_Test");
}

TEST_F(TRQRPDInputFieldViewTest, ANibRegisteredUnderTheNameIsUsedInsteadOfTheBundles) {
    auto field = TRQRPDTextField::initWithCoder({{0, 0, 200, 30}, {}});
    auto label = ui::Label::create("Required");
    // Plays the nib's part: sets the outlets on the owner and returns the top-level views. The
    // label goes in before the field, the reverse of the default layout, so the last check can
    // tell the two layouts apart.
    ui::Nib::registerNib("TRQRPDInputFieldView", [field, label](ui::Responder* owner) {
        auto container = ui::View::create({0, 0, 200, 50});
        container->addSubview(label);
        container->addSubview(field);
        // A cast to a reference throws when the owner has another type, so a wrong owner cannot
        // pass as outlets left unset.
        auto& view = dynamic_cast<TRQRPDInputFieldView&>(*owner);
        view.setTextField(field);
        view.setErrorLabel(label);
        return std::vector<std::shared_ptr<ui::View>>{container};
    });
    auto input = TRQRPDInputFieldView::initWithFrame({0, 0, 200, 50});
    EXPECT_EQ(input->textField(), field);
    EXPECT_EQ(input->errorLabel(), label);
    EXPECT_THAT(input->containerView()->subviews(), ElementsAre(label, field));
}

TEST_F(TRQRPDInputFieldViewTest, TheIdentifierIsHandedToTheFieldAndTheLabelBehindTheirPrefixes) {
    auto input = TRQRPDInputFieldView::initWithFrame({20, 100, 335, 70});
    window->addSubview(input);
    input->setAccessibilityIdentifier("InputField_SignIn_Email");
    EXPECT_EQ(input->accessibilityIdentifier(), "InputField_SignIn_Email");
    EXPECT_EQ(ui::findViewByAccessibilityIdentifier(window, "TextField_InputField_SignIn_Email"), input->textField());
    EXPECT_EQ(ui::findViewByAccessibilityIdentifier(window, "Label_InputField_SignIn_Email"), input->errorLabel());
    EXPECT_EQ(ui::findViewByAccessibilityIdentifier(window, "InputField_SignIn_Email"), input);

    // A second identifier replaces the first: the prefixes go in front of the new value and do not
    // pile up on the old ones.
    input->setAccessibilityIdentifier("InputField_Registration_Email");
    EXPECT_EQ(input->textField()->accessibilityIdentifier(), "TextField_InputField_Registration_Email");
    EXPECT_EQ(input->errorLabel()->accessibilityIdentifier(), "Label_InputField_Registration_Email");
}

TEST_F(TRQRPDInputFieldViewTest, TheInputFieldDelegateDecidesWhatTheShopperTypes) {
    auto input = TRQRPDInputFieldView::initWithFrame({20, 100, 335, 70});
    input->setAccessibilityIdentifier("InputField_Test_Name");
    window->addSubview(input);
    auto delegate = std::make_shared<NoSpaces>();
    input->setInputFieldDelegate(delegate);
    EXPECT_EQ(input->textField()->delegate(), delegate);

    auto field = ui::findView<ui::TextField>(window, "TextField_InputField_Test_Name");
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->simulateTouch());
    ASSERT_TRUE(field->typeText("Jo Ann"));
    EXPECT_EQ(field->text(), "JoAnn");
    // One question per character: six for "Jo Ann", the refused space included, which leaves the
    // five characters of "JoAnn".
    EXPECT_THAT(delegate->asked, ElementsAre("J", "o", " ", "A", "n", "n"));
}

}  // namespace
