// A text view: scrollable, multi-line text, plain or attributed, editable
// or read-only, with a text container inset and link attributes. Typing
// works as in a text field (TextField.h) through the delegate's
// shouldChangeTextInRange, then textViewDidChange.
//
// The character under a point comes from TextMeasurer: the text is laid
// out as wide as the bounds minus the container inset's left and right.
//
// Thread-safety: main thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Text.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextInputTraits.h"

namespace platform::ui {

class TextView;

// Every operation is optional. Held weakly.
class TextViewDelegate : public ScrollViewDelegate {
public:
    virtual bool textViewShouldBeginEditing(TextView& /*view*/) { return true; }
    virtual void textViewDidBeginEditing(TextView& /*view*/) {}
    virtual bool textViewShouldEndEditing(TextView& /*view*/) { return true; }
    virtual void textViewDidEndEditing(TextView& /*view*/) {}
    virtual bool shouldChangeTextInRange(TextView& /*view*/, Range /*range*/, const std::string& /*text*/) {
        return true;
    }
    virtual void textViewDidChange(TextView& /*view*/) {}
};

class TextView : public ScrollView {
public:
    static std::shared_ptr<TextView> create(Rect frame = {});

    explicit TextView(Rect frame = {});

    const std::string& text() const;
    // Plain text (drops the attributed text); sends nothing.
    void setText(std::string text);
    // The attributed text, or the plain text in the view's font and colour.
    AttributedString attributedText() const;
    void setAttributedText(std::optional<AttributedString> text);

    // System 12 unless set.
    const Font& font() const { return font_; }
    void setFont(Font font) { font_ = std::move(font); }
    const Color& textColor() const { return textColor_; }
    void setTextColor(Color color) { textColor_ = std::move(color); }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment) { alignment_ = alignment; }
    bool isEditable() const { return editable_; }
    void setEditable(bool editable) { editable_ = editable; }
    bool isSelectable() const { return selectable_; }
    void setSelectable(bool selectable) { selectable_ = selectable; }
    // (8, 0, 8, 0) unless set, as on the platform.
    EdgeInsets textContainerInset() const { return containerInset_; }
    void setTextContainerInset(EdgeInsets insets) { containerInset_ = insets; }
    // What link ranges look like.
    const Attributes& linkTextAttributes() const { return linkAttributes_; }
    void setLinkTextAttributes(Attributes attributes) { linkAttributes_ = std::move(attributes); }
    KeyboardType keyboardType() const { return keyboardType_; }
    void setKeyboardType(KeyboardType type) { keyboardType_ = type; }
    ReturnKeyType returnKeyType() const { return returnKeyType_; }
    void setReturnKeyType(ReturnKeyType type) { returnKeyType_ = type; }

    // The selection; the end of the text unless set.
    Range selectedRange() const;
    void setSelectedRange(Range range) { selection_ = range; }

    std::shared_ptr<View> inputView() const override { return inputView_; }
    void setInputView(std::shared_ptr<View> view) { inputView_ = std::move(view); }
    std::shared_ptr<View> inputAccessoryView() const override { return accessoryView_; }
    void setInputAccessoryView(std::shared_ptr<View> view) { accessoryView_ = std::move(view); }

    void setDelegate(std::weak_ptr<TextViewDelegate> delegate);
    std::shared_ptr<TextViewDelegate> delegate() const { return delegate_.lock(); }
    bool isEditing() const { return editing_; }

    // The index (UTF-16) of the character at `point` in the text
    // container's coordinates (the view's minus the container inset);
    // text length when no character is there (TextMeasurer.h).
    std::size_t characterIndexAt(Point pointInTextContainer) const;
    // The text's size laid out in the container's width, plus the inset.
    Size sizeThatFits(Size size) const override;

    // Editing, as in a text field.
    virtual bool insertText(std::string_view text);
    virtual void deleteBackward();
    // What a person does; refused (false) unless editable and the first
    // responder.
    bool typeText(std::string_view text);
    bool tapDeleteKey();

    bool canBecomeFirstResponder() const override { return editable_ || selectable_; }
    bool isKeyInput() const override { return editable_; }
    void touchesEnded(Point point) override;
    std::string dumpDescription() const override;

protected:
    bool allowsBecomingFirstResponder() override;
    bool allowsResigningFirstResponder() override;
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;

private:
    bool replace(Range range, std::string_view replacement);

    std::string text_;
    std::optional<AttributedString> attributed_;
    Font font_ = Font::systemFont(12);
    Color textColor_ = Color::blackColor();
    TextAlignment alignment_ = TextAlignment::Natural;
    bool editable_ = true;
    bool selectable_ = true;
    EdgeInsets containerInset_{8, 0, 8, 0};
    Attributes linkAttributes_;
    KeyboardType keyboardType_ = KeyboardType::Default;
    ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
    std::optional<Range> selection_;
    std::shared_ptr<View> inputView_;
    std::shared_ptr<View> accessoryView_;
    std::weak_ptr<TextViewDelegate> delegate_;
    bool editing_ = false;
};

}  // namespace platform::ui
