/*
 * Exercises the text field's bottom border, side views, keyboard type and drop-down mode on a
 * field created in code. Most tests put the field in the fixture's window, since layout passes,
 * touches and editing need one. The usual factories add a border sublayer, layout then places it,
 * and awakeFromNib puts the active look back. The drop-down flag and the side-view sizes are
 * changed on a live field and read back through the same queries the platform uses.
 */
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDTextField.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/ui/Nib.h"
#include "tests/platform/ui/UITestFixture.h"

namespace {

namespace ui = platform::ui;

// Each channel is 221/255, about 0.867, and the alpha is 1, so the inactive border is opaque.
const ui::Color kInactiveGrey(221.0 / 255, 221.0 / 255, 221.0 / 255, 1);

class TRQRPDTextFieldTest : public uitest::UITest {};

TEST_F(TRQRPDTextFieldTest, TheBottomBorderIsALightGreyLineThatFollowsTheFieldsSize) {
    auto field = TRQRPDTextField::initWithFrame({20, 100, 335, 44});
    window->addSubview(field);
    const auto border = field->bottomBorder();
    ASSERT_NE(border, nullptr);
    ASSERT_EQ(field->layer().sublayers().size(), 1u);
    EXPECT_EQ(field->layer().sublayers().front(), border);
    EXPECT_FALSE(field->layer().masksToBounds());
    EXPECT_EQ(border->backgroundColor(), ui::Color::lightGrayColor());

    // The border gets its frame during layout, so a pass is forced before the check. It sits
    // inside the lower edge: 44 - 1 = 43.
    field->layoutIfNeeded();
    EXPECT_EQ(border->frame(), (ui::Rect{0, 43, 335, 1}));
    // The new height moves the line to 50 - 1 = 49 and the new width stretches it to 300.
    field->setFrame({20, 100, 300, 50});
    platform::RunLoop::main().drain();  // the resize asks the window for a layout pass
    EXPECT_EQ(border->frame(), (ui::Rect{0, 49, 300, 1}));
    EXPECT_EQ(border->backgroundColor(), ui::Color::lightGrayColor()) << "placing the border keeps its colour";

    field->changeBottomBorderToInactive();
    EXPECT_EQ(border->backgroundColor(), kInactiveGrey);
    // Waking from the nib sets the active colour again, even after the border was made inactive,
    // and makes the left view show at all times.
    field->awakeFromNib();
    EXPECT_EQ(border->backgroundColor(), ui::Color::lightGrayColor());
    EXPECT_EQ(field->leftViewMode(), ui::TextFieldViewMode::Always);
}

TEST_F(TRQRPDTextFieldTest, EveryFactoryButTheOneWithSideViewSizesRunsTheCommonSetUp) {
    auto decoded = TRQRPDTextField::initWithCoder({{0, 0, 200, 40}, {}});
    auto plain = TRQRPDTextField::init();
    for (const auto& field : {decoded, plain}) {
        EXPECT_NE(field->bottomBorder(), nullptr);
        EXPECT_EQ(field->leftViewWidth(), 30);
        EXPECT_EQ(field->leftViewHeight(), 15);
        EXPECT_EQ(field->rightViewWidth(), 30);
        EXPECT_EQ(field->rightViewHeight(), 15);
    }
    EXPECT_EQ(decoded->frame(), (ui::Rect{0, 0, 200, 40}));
    EXPECT_EQ(plain->frame(), ui::Rect());

    // The four numbers after the frame are left width, left height, right width and right height.
    // This factory adds no border, so layout and the colour change must cope with a null one.
    auto sized = TRQRPDTextField::initWithFrame({0, 0, 200, 40}, 40, 20, 24, 12);
    EXPECT_EQ(sized->bottomBorder(), nullptr);
    EXPECT_TRUE(sized->layer().sublayers().empty());
    EXPECT_EQ(sized->leftViewWidth(), 40);
    EXPECT_EQ(sized->leftViewHeight(), 20);
    EXPECT_EQ(sized->rightViewWidth(), 24);
    EXPECT_EQ(sized->rightViewHeight(), 12);
    window->addSubview(sized);
    sized->layoutIfNeeded();  // nothing to place, nothing to fail
    sized->changeBottomBorderToInactive();
    EXPECT_EQ(sized->bottomBorder(), nullptr);
}

TEST_F(TRQRPDTextFieldTest, SideViewsKeepThePlatformsOriginAndTakeTheFieldsSizes) {
    auto field = TRQRPDTextField::initWithFrame({0, 0, 300, 44});
    field->setLeftView(ui::View::create({0, 0, 10, 10}));
    field->setRightView(ui::View::create({0, 0, 10, 10}));
    field->setRightViewMode(ui::TextFieldViewMode::Always);
    field->awakeFromNib();  // shows the left view always
    window->addSubview(field);
    field->layoutIfNeeded();
    // The platform centres each side view at its edge by the view's size;
    // the field gives them its sizes, so they settle there at 30 by 15.
    EXPECT_EQ(field->leftView()->frame(), (ui::Rect{0, 14.5, 30, 15}));
    EXPECT_EQ(field->rightView()->frame(), (ui::Rect{270, 14.5, 30, 15}));
    // The origin comes from the view's present size, 30 by 15: y = (44 - 15) / 2 = 14.5 and the
    // right x = 300 - 30 = 270. Only the size is swapped afterwards, so a right height of 20 still
    // starts at 14.5 and not at 12.
    field->setLeftViewWidth(50);
    field->setRightViewHeight(20);
    EXPECT_EQ(field->leftViewRectForBounds(field->bounds()), (ui::Rect{0, 14.5, 50, 15}));
    EXPECT_EQ(field->rightViewRectForBounds(field->bounds()), (ui::Rect{270, 14.5, 30, 20}));
}

TEST_F(TRQRPDTextFieldTest, TheNumberPadBecomesTheASCIICapableNumberPadAndOtherKeyboardsPass) {
    using K = ui::KeyboardType;
    const struct {
        K asked;
        K shown;
    } cases[] = {
        {K::NumberPad, K::ASCIICapableNumberPad},
        {K::ASCIICapableNumberPad, K::ASCIICapableNumberPad},
        {K::Default, K::Default},
        {K::EmailAddress, K::EmailAddress},
        {K::PhonePad, K::PhonePad},
        {K::DecimalPad, K::DecimalPad},
    };
    // One field goes through all the cases, so each type also has to replace the one set before
    // it.
    auto field = TRQRPDTextField::init();
    for (const auto& c : cases) {
        field->setKeyboardType(c.asked);
        EXPECT_EQ(field->keyboardType(), c.shown) << static_cast<int>(c.asked);
    }
}

TEST_F(TRQRPDTextFieldTest, ADropDownShowsNoCaretAndRefusesPasteButKeepsTheOtherActions) {
    auto field = TRQRPDTextField::initWithFrame({0, 0, 300, 44});
    field->setAccessibilityIdentifier("TextField_Country");
    window->addSubview(field);
    // The field is first edited as an ordinary one, which shows that the caret and paste exist
    // before the flag takes them away.
    ASSERT_TRUE(field->simulateTouch());
    ASSERT_TRUE(field->isEditing());
    EXPECT_NE(field->caretRect(), ui::Rect());
    EXPECT_TRUE(field->canPerformAction(ui::TextField::kPasteAction));

    field->setIsDropDown(true);
    EXPECT_EQ(field->caretRect(), ui::Rect());
    EXPECT_FALSE(field->canPerformAction(ui::TextField::kPasteAction));
    EXPECT_FALSE(field->paste("Atlantis")) << "a shopper's paste is refused";
    EXPECT_EQ(field->text(), "");
    for (const char* action : {ui::TextField::kCopyAction, ui::TextField::kCutAction, ui::TextField::kSelectAction,
                               ui::TextField::kSelectAllAction}) {
        EXPECT_TRUE(field->canPerformAction(action)) << action;
    }

    // The flag can be switched back during editing, and the paste that was refused above then goes
    // in.
    field->setIsDropDown(false);
    EXPECT_TRUE(field->paste("Atlantis"));
    EXPECT_EQ(field->text(), "Atlantis");
}

}  // namespace
