/*
 * Checks how a button swaps its background colour when it is disabled and enabled again, how its
 * corner radius passes through the layer, and how an underlined title is built. The fixture puts a
 * blue button with a grey disabled colour into the test window and counts its taps; the tests then
 * drive it through its setters or tap it by identifier. The colour tests depend on the order of
 * calls, since disabling saves the background of that moment and enabling puts it back.
 */
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDButton.h"

#include <memory>

#include <gtest/gtest.h>

#include "platform/ui/ViewQuery.h"
#include "tests/platform/ui/UITestFixture.h"

namespace {

namespace ui = platform::ui;

const ui::Color kBrandBlue(0, 0.47843137254901963, 1);

class TRQRPDButtonTest : public uitest::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        button = TRQRPDButton::create({20, 600, 335, 48});
        button->setAccessibilityIdentifier("Button_Test_Continue");
        button->setBackgroundColor(kBrandBlue);
        button->setDisabledBackgroundColor(ui::Color::lightGrayColor());
        // The count tells a tap that reached the action from one the disabled button refused.
        button->addAction([this](ui::Control&) { ++taps; }, ui::ControlEvents::TouchUpInside);
        window->addSubview(button);
    }

    // The shopper taps the button found by its identifier.
    bool tapContinue() { return ui::findView<ui::Button>(window, "Button_Test_Continue")->tap(); }

    std::shared_ptr<TRQRPDButton> button;
    int taps = 0;
};

TEST_F(TRQRPDButtonTest, DisablingShowsTheDisabledColourAndEnablingRestoresTheOneBefore) {
    button->setEnabled(false);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->backgroundColor(), ui::Color::lightGrayColor());
    EXPECT_EQ(button->enableBackgroundColor(), kBrandBlue);
    EXPECT_FALSE(tapContinue());

    button->setEnabled(false);  // the same state: the saved colour stays blue, not grey
    EXPECT_EQ(button->enableBackgroundColor(), kBrandBlue);
    EXPECT_EQ(button->backgroundColor(), ui::Color::lightGrayColor());

    button->setEnabled(true);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->backgroundColor(), kBrandBlue);
    EXPECT_TRUE(tapContinue());
    EXPECT_EQ(taps, 1);
}

TEST_F(TRQRPDButtonTest, SettingTheCurrentStateLeavesTheBackgroundAlone) {
    // Red is planted as the saved colour while the background is blue, so a needless restore on
    // the next call would show.
    button->setEnableBackgroundColor(ui::Color::redColor());
    button->setEnabled(true);
    EXPECT_EQ(button->backgroundColor(), kBrandBlue) << "an enabled button is not given the saved colour again";

    // This is a real change of state, so the current blue overwrites the saved red; that is why
    // the last check expects blue.
    button->setEnabled(false);
    button->setBackgroundColor(ui::Color::greenColor());  // a screen recolours the disabled button
    // A repeated disable neither paints grey over the green nor saves the green, so enabling still
    // gives blue.
    button->setEnabled(false);
    EXPECT_EQ(button->backgroundColor(), ui::Color::greenColor());
    button->setEnabled(true);
    EXPECT_EQ(button->backgroundColor(), kBrandBlue);
}

TEST_F(TRQRPDButtonTest, WithoutColoursTheBackgroundIsClearedAndComesBackEmpty) {
    auto bare = TRQRPDButton::create();
    // With no disabled colour set, disabling saves the missing background and leaves the button
    // without one.
    bare->setEnabled(false);
    EXPECT_EQ(bare->backgroundColor(), std::nullopt);
    bare->setBackgroundColor(ui::Color::greenColor());
    bare->setEnabled(true);
    EXPECT_EQ(bare->backgroundColor(), std::nullopt) << "no background when disabled means none when enabled";
}

TEST_F(TRQRPDButtonTest, TheCornerRadiusLivesOnTheLayerWhichThenClips) {
    EXPECT_FALSE(button->layer().masksToBounds());
    button->setCornerRadius(5);
    EXPECT_EQ(button->cornerRadius(), 5);
    EXPECT_EQ(button->layer().cornerRadius(), 5);
    EXPECT_TRUE(button->layer().masksToBounds());
    // This goes past the button's own setter, so reading 8 shows that the button keeps no copy of
    // the earlier 5.
    button->layer().setCornerRadius(8);
    EXPECT_EQ(button->cornerRadius(), 8) << "read back from the layer";
}

TEST_F(TRQRPDButtonTest, AnUnderlinedTitleColoursTextAndUnderlineForTheNormalState) {
    button->setTitleWithUnderline("Reset PIN", ui::Color::orangeColor());
    const auto title = button->attributedTitle(ui::ControlState::Normal);
    ASSERT_TRUE(title.has_value());
    EXPECT_EQ(title->string(), "Reset PIN");
    const ui::Attributes expected{{ui::kUnderlineStyleAttributeName, ui::kUnderlineStyleSingle},
                                  {ui::kUnderlineColorAttributeName, ui::Color::orangeColor()},
                                  {ui::kForegroundColorAttributeName, ui::Color::orangeColor()}};
    ASSERT_EQ(title->runs().size(), 1u) << "one run over the whole title";
    // The range starts at 0 and has length 9, the characters of "Reset PIN" with its space.
    EXPECT_EQ(title->runs().front().range, (platform::Range{0, 9}));
    EXPECT_EQ(title->runs().front().attributes, expected);
    EXPECT_EQ(button->displayedTitle(), "Reset PIN");
}

}  // namespace
