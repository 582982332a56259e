// A label: read-only text, plain or attributed, with a font, colour,
// alignment and line count. Its size to fit comes from TextMeasurer.
//
// Thread-safety: main thread only.
#pragma once

#include <optional>
#include <string>

#include "platform/ui/AttributedString.h"
#include "platform/ui/Font.h"
#include "platform/ui/View.h"

namespace platform::ui {

enum class TextAlignment { Left = 0, Center = 1, Right = 2, Justified = 3, Natural = 4 };

enum class LineBreakMode {
    ByWordWrapping = 0,
    ByCharWrapping = 1,
    ByClipping = 2,
    ByTruncatingHead = 3,
    ByTruncatingTail = 4,
    ByTruncatingMiddle = 5,
};

class Label : public View {
public:
    static std::shared_ptr<Label> create(std::string text = {}, Rect frame = {});

    explicit Label(Rect frame = {});

    // The shown text (the attributed text's string when one is set).
    const std::string& text() const { return text_; }
    // Plain text; drops an attributed text.
    virtual void setText(std::string text);
    // The attributed text when one was set; otherwise the plain text with
    // the label's font and colour over all of it.
    AttributedString attributedText() const;
    bool hasAttributedText() const { return attributed_.has_value(); }
    // Sets the text to the string's; nothing clears it back to plain text.
    virtual void setAttributedText(std::optional<AttributedString> text);

    // System 17 unless set.
    const Font& font() const { return font_; }
    void setFont(Font font) { font_ = std::move(font); }
    // Black unless set.
    const Color& textColor() const { return textColor_; }
    void setTextColor(Color color) { textColor_ = std::move(color); }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment) { alignment_ = alignment; }
    // 1 unless set; 0 means as many as needed.
    int numberOfLines() const { return lines_; }
    void setNumberOfLines(int lines) { lines_ = lines; }
    LineBreakMode lineBreakMode() const { return lineBreak_; }
    void setLineBreakMode(LineBreakMode mode) { lineBreak_ = mode; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }

    // The text's size within `size` (its width bounds multi-line text).
    Size sizeThatFits(Size size) const override;
    Size intrinsicContentSize() const override;
    std::string dumpDescription() const override;

private:
    std::string text_;
    std::optional<AttributedString> attributed_;
    Font font_ = Font::systemFont(17);
    Color textColor_ = Color::blackColor();
    TextAlignment alignment_ = TextAlignment::Natural;
    int lines_ = 1;
    LineBreakMode lineBreak_ = LineBreakMode::ByTruncatingTail;
    bool enabled_ = true;
};

}  // namespace platform::ui
