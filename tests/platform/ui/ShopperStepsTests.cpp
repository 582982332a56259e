/*
 * Drives a text field, toolbar buttons and an alert through the shopper steps, which find views by
 * accessibility identifier and alert actions by title, and checks what the resulting touches
 * caused. Each test starts with a fresh screen holding one field whose edits pass through a
 * recording hook. A step's result works as a bool and carries a message, so the tests can check
 * both that a step fails and what it says. Callbacks write into test locals or the shared hook,
 * which are read after the step returns.
 */
#include "tests/support/ShopperSteps.h"

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "tests/platform/ui/UITestFixture.h"

namespace {

namespace ui = platform::ui;
namespace shopper = testsupport::shopper;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Refuses "x", records what the hook was asked, and may refuse to end.
class Hook : public ui::TextFieldDelegate {
public:
    // The text is recorded before the verdict, so a refused "x" still shows up in asked.
    bool shouldChangeCharactersInRange(ui::TextField&, platform::Range, const std::string& text) override {
        asked.push_back(text);
        return text != "x";
    }
    bool textFieldShouldEndEditing(ui::TextField&) override { return mayEnd; }
    std::vector<std::string> asked;
    bool mayEnd = true;
};

class ShopperStepsTest : public uitest::UITest {
protected:
    // The base set-up runs before window is used. The hook already exists here because its member
    // initializer runs when gtest builds a new fixture for each test.
    void SetUp() override {
        UITest::SetUp();
        screen = ui::ViewController::create();
        window->setRootViewController(screen);
        field = ui::TextField::create({20, 100, 335, 44});
        field->setAccessibilityIdentifier("TextField_Test");
        field->setDelegate(hook);
        screen->view()->addSubview(field);
    }
    std::shared_ptr<ui::ViewController> screen;
    std::shared_ptr<ui::TextField> field;
    std::shared_ptr<Hook> hook = std::make_shared<Hook>();
};

TEST_F(ShopperStepsTest, TypingTapsTheFieldFirstAndGoesThroughTheChangeHookOneCharacterAtATime) {
    // é is two bytes in UTF-8 but must reach the hook as one character, so these five bytes make
    // four calls. The step succeeds although the x is refused: it reports that the keys were
    // delivered, not that the text was accepted.
    ASSERT_TRUE(shopper::type("TextField_Test", "ab\xC3\xA9x"));
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_THAT(hook->asked, ElementsAre("a", "b", "\xC3\xA9", "x"));
    EXPECT_EQ(field->text(), "ab\xC3\xA9") << "the hook refused the x";

    // The step passes on the field's refusal; permission is then restored so that the same call
    // can succeed.
    hook->mayEnd = false;
    EXPECT_FALSE(shopper::endEditing("TextField_Test"));
    hook->mayEnd = true;
    ASSERT_TRUE(shopper::endEditing("TextField_Test"));
    EXPECT_FALSE(field->isFirstResponder());

    field->setEnabled(false);
    EXPECT_FALSE(shopper::type("TextField_Test", "c")) << "a disabled field does not begin editing";
    EXPECT_THAT(std::string(shopper::type("Nowhere", "c").message()), HasSubstr("no view \"Nowhere\""));
}

TEST_F(ShopperStepsTest, ViewsInTheKeyboardsWindowAreFoundAndTapped) {
    auto toolbar = ui::View::create({0, 0, 375, 44});
    int done = 0;
    auto doneButton = ui::Button::create(ui::ButtonType::System, {300, 0, 75, 44});
    doneButton->setAccessibilityIdentifier("Button_Toolbar_Done");
    doneButton->addAction([&done](ui::Control&) { ++done; }, ui::ControlEvents::TouchUpInside);
    toolbar->addSubview(doneButton);
    field->setInputAccessoryView(toolbar);
    EXPECT_EQ(shopper::find("Button_Toolbar_Done"), nullptr) << "not shown before editing begins";

    ASSERT_TRUE(shopper::tap("TextField_Test"));
    ASSERT_TRUE(ui::Keyboard::shared().isVisible());
    // The button hangs in the keyboard's window, not under screen, so the lookup has to reach past
    // the fixture's own window.
    EXPECT_EQ(shopper::find<ui::Button>("Button_Toolbar_Done"), doneButton);
    ASSERT_TRUE(shopper::tap("Button_Toolbar_Done"));
    EXPECT_EQ(done, 1);

    doneButton->setEnabled(false);
    EXPECT_THAT(std::string(shopper::tap("Button_Toolbar_Done").message()), HasSubstr("disabled"));
}

TEST_F(ShopperStepsTest, OfTwoViewsWithOneIdentifierTheTouchableOneIsFound) {
    auto hidden = ui::Button::create(ui::ButtonType::System, {0, 0, 10, 10});
    hidden->setAccessibilityIdentifier("Button_Twice");
    hidden->setHidden(true);
    auto shown = ui::Button::create(ui::ButtonType::System, {0, 20, 10, 10});
    shown->setAccessibilityIdentifier("Button_Twice");
    screen->view()->addSubview(hidden);
    screen->view()->addSubview(shown);
    // The hidden button was added first, so a plain first match would return the wrong one here.
    EXPECT_EQ(shopper::find("Button_Twice"), shown);
    shown->setHidden(true);
    EXPECT_EQ(shopper::find("Button_Twice"), hidden) << "none touchable: the first found";
    EXPECT_FALSE(shopper::tap("Button_Twice"));
}

TEST_F(ShopperStepsTest, TheAlertOnScreenIsAnsweredByAnActionsTitle) {
    EXPECT_EQ(shopper::presentedAlert(), nullptr);
    EXPECT_FALSE(shopper::tapAlertAction("OK"));

    std::vector<std::string> answered;
    auto alert = ui::AlertController::create("Title", "Message");
    alert->addAction(ui::AlertAction::create("Cancel", ui::AlertAction::Style::Cancel,
                                             [&answered](ui::AlertAction&) { answered.push_back("cancel"); }));
    alert->addAction(ui::AlertAction::create("OK", ui::AlertAction::Style::Default,
                                             [&answered](ui::AlertAction&) { answered.push_back("ok"); }));
    ASSERT_TRUE(screen->present(alert, false));
    EXPECT_EQ(shopper::presentedAlert(), alert);

    // A title that matches nothing leaves the alert up, which the later tap on OK relies on. The
    // message lists the titles in the order they were added.
    const auto missing = shopper::tapAlertAction("Retry");
    EXPECT_FALSE(missing);
    EXPECT_THAT(std::string(missing.message()), HasSubstr("\"Cancel\" \"OK\""));
    ASSERT_TRUE(shopper::tapAlertAction("OK"));
    EXPECT_THAT(answered, ElementsAre("ok"));
    EXPECT_EQ(shopper::presentedAlert(), nullptr);
}

}  // namespace
