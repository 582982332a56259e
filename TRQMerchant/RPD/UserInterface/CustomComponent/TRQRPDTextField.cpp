/*
 * Draws the bottom line as a sublayer and adjusts the platform's answers about side views, caret,
 * paste and keyboard to the field's settings. The line exists only after commonSetUp, so later
 * uses test it for null. Layout moves the line but leaves its colour alone.
 */
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDTextField.h"

namespace ui = platform::ui;

namespace {

const ui::Color& inactiveBorderColor() {
    static const ui::Color color(221.0 / 255, 221.0 / 255, 221.0 / 255, 1);
    return color;
}

}  // namespace

// Does not go through makeWithFrame, whose commonSetUp would overwrite the given sizes with 30 by
// 15.
std::shared_ptr<TRQRPDTextField> TRQRPDTextField::initWithFrame(ui::Rect frame, double leftViewWidth,
                                                                double leftViewHeight, double rightViewWidth,
                                                                double rightViewHeight) {
    std::shared_ptr<TRQRPDTextField> field(new TRQRPDTextField(frame));
    field->leftViewWidth_ = leftViewWidth;
    field->leftViewHeight_ = leftViewHeight;
    field->rightViewWidth_ = rightViewWidth;
    field->rightViewHeight_ = rightViewHeight;
    return field;
}

// Meant to run once for a field: a second call would add another line to the layer and reset
// side-view sizes set in between.
void TRQRPDTextField::commonSetUp() {
    bottomBorder_ = ui::Layer::create();
    bottomBorder_->setBackgroundColor(ui::Color::lightGrayColor());
    layer().addSublayer(bottomBorder_);
    layer().setMasksToBounds(false);
    leftViewWidth_ = kDefaultSideViewWidth;
    leftViewHeight_ = kDefaultSideViewHeight;
    rightViewWidth_ = kDefaultSideViewWidth;
    rightViewHeight_ = kDefaultSideViewHeight;
}

void TRQRPDTextField::awakeFromNib() {
    TextField::awakeFromNib();
    if (bottomBorder_) {
        bottomBorder_->setBackgroundColor(ui::Color::lightGrayColor());
    }
    setLeftViewMode(ui::TextFieldViewMode::Always);
}

ui::Rect TRQRPDTextField::leftViewRectForBounds(ui::Rect bounds) const {
    return {TextField::leftViewRectForBounds(bounds).origin, {leftViewWidth_, leftViewHeight_}};
}

ui::Rect TRQRPDTextField::rightViewRectForBounds(ui::Rect bounds) const {
    return {TextField::rightViewRectForBounds(bounds).origin, {rightViewWidth_, rightViewHeight_}};
}

void TRQRPDTextField::layoutSubviews() {
    TextField::layoutSubviews();
    updateBottomBorderColor();
}

void TRQRPDTextField::updateBottomBorderColor() {
    if (bottomBorder_) {
        // In the field's own coordinates: a field 200 wide and 44 high gets a line at y 43, 200
        // wide and 1 high.
        bottomBorder_->setFrame({0, frame().height() - 1, frame().width(), 1});
    }
}

void TRQRPDTextField::changeBottomBorderToInactive() {
    if (bottomBorder_) {
        bottomBorder_->setBackgroundColor(inactiveBorderColor());
    }
}

void TRQRPDTextField::setKeyboardType(ui::KeyboardType type) {
    // The plain number pad can type the digits of the user's locale, such as Arabic-Indic ones;
    // the ASCII-capable one types 0 to 9.
    TextField::setKeyboardType(type == ui::KeyboardType::NumberPad ? ui::KeyboardType::ASCIICapableNumberPad : type);
}

// An empty rectangle leaves the caret no area to be drawn in.
ui::Rect TRQRPDTextField::caretRect() const { return isDropDown_ ? ui::Rect() : TextField::caretRect(); }

bool TRQRPDTextField::canPerformAction(const std::string& action) const {
    if (isDropDown_ && action == kPasteAction) {
        return false;
    }
    return TextField::canPerformAction(action);
}
