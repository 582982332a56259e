/*
 * Holds a label's plain and attributed text and measures whichever applies; each text setter
 * updates both fields before asking for a redraw, so text() matches what is shown.
 */
#include "platform/ui/Label.h"

#include "platform/ui/TextMeasurer.h"

namespace platform::ui {

std::shared_ptr<Label> Label::create(std::string text, Rect frame) {
    auto label = std::make_shared<Label>(frame);
    label->setText(std::move(text));
    return label;
}

Label::Label(Rect frame) : View(frame) { setUserInteractionEnabled(false); }

void Label::setText(std::string text) {
    text_ = std::move(text);
    attributed_.reset();
    setNeedsDisplay();
}

AttributedString Label::attributedText() const {
    if (attributed_) {
        return *attributed_;
    }
    return AttributedString(text_, {{kFontAttributeName, font_}, {kForegroundColorAttributeName, textColor_}});
}

void Label::setAttributedText(std::optional<AttributedString> text) {
    attributed_ = std::move(text);
    // Reads attributed_, since `text` has just been moved from. Without an attributed text both
    // fields end up empty.
    text_ = attributed_ ? attributed_->string() : std::string();
    setNeedsDisplay();
}

Size Label::sizeThatFits(Size size) const {
    // A single line passes width 0, as intrinsicContentSize() does, so size.width counts only for
    // other line settings.
    double width = lines_ == 1 ? 0 : size.width;
    return TextMeasurer::boundingSize(attributedText(), font_, width, lines_);
}

Size Label::intrinsicContentSize() const { return TextMeasurer::boundingSize(attributedText(), font_, 0, lines_); }

std::string Label::dumpDescription() const {
    std::string out = "text=\"" + text_ + "\"";
    if (attributed_) {
        out += " attributed";
    }
    return out;
}

}  // namespace platform::ui
