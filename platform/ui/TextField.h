// A text field: one line of editable text with a placeholder, input
// traits, a clear button, left and right views, a replacement input view
// and an accessory, and a delegate that decides every edit.
//
// Editing: a tap (or becomeFirstResponder()) begins editing after the
// delegate's textFieldShouldBeginEditing; resigning ends it after
// textFieldShouldEndEditing. Beginning and ending send the editing-did-
// begin/-end events and post "UITextFieldTextDidBeginEditingNotification"
// / "UITextFieldTextDidEndEditingNotification" with the field as object.
//
// Typing (typeText) goes character by character (grapheme cluster) through
// insertText(): the delegate's shouldChangeCharactersInRange(field, range,
// text) is asked with the UTF-16 range the character would replace (the
// selection, by default an empty range at the end); when allowed the text
// changes there, the caret moves after the insertion, the editing-changed
// event is sent and "UITextFieldTextDidChangeNotification" is posted. A
// refused character changes nothing and sends nothing. "\n" presses the
// return key. deleteBackward() asks the hook with the range of the
// character before the caret (or the selection) and "".
//
// Setting text in code sends nothing, as on the platform.
//
// Thread-safety: main thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Text.h"
#include "platform/ui/Control.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextInputTraits.h"

namespace platform::ui {

class TextField;

inline constexpr const char* kTextFieldTextDidBeginEditingNotification = "UITextFieldTextDidBeginEditingNotification";
inline constexpr const char* kTextFieldTextDidEndEditingNotification = "UITextFieldTextDidEndEditingNotification";
inline constexpr const char* kTextFieldTextDidChangeNotification = "UITextFieldTextDidChangeNotification";

// Every operation is optional: the defaults allow everything. Held weakly.
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField& /*field*/) { return true; }
    virtual void textFieldDidBeginEditing(TextField& /*field*/) {}
    virtual bool textFieldShouldEndEditing(TextField& /*field*/) { return true; }
    virtual void textFieldDidEndEditing(TextField& /*field*/) {}
    // `range` counts UTF-16 units of the current text.
    virtual bool shouldChangeCharactersInRange(TextField& /*field*/, Range /*range*/, const std::string& /*text*/) {
        return true;
    }
    virtual bool textFieldShouldClear(TextField& /*field*/) { return true; }
    virtual bool textFieldShouldReturn(TextField& /*field*/) { return true; }
};

class TextField : public Control {
public:
    // The editing actions canPerformAction() is asked about.
    static constexpr const char* kPasteAction = "paste:";
    static constexpr const char* kCopyAction = "copy:";
    static constexpr const char* kCutAction = "cut:";
    static constexpr const char* kSelectAction = "select:";
    static constexpr const char* kSelectAllAction = "selectAll:";

    static std::shared_ptr<TextField> create(Rect frame = {});

    explicit TextField(Rect frame = {});

    // --- Content --------------------------------------------------------
    const std::string& text() const { return text_; }
    // Replaces the text and puts the caret at the end; sends nothing.
    virtual void setText(std::string text);
    bool hasText() const { return !text_.empty(); }
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string placeholder) { placeholder_ = std::move(placeholder); }
    // System 17 unless set.
    const Font& font() const { return font_; }
    void setFont(Font font) { font_ = std::move(font); }
    const Color& textColor() const { return textColor_; }
    void setTextColor(Color color) { textColor_ = std::move(color); }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment) { alignment_ = alignment; }
    TextBorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(TextBorderStyle style) { borderStyle_ = style; }
    // The selection (UTF-16); an empty range is the caret. The end of the
    // text unless set.
    Range selectedRange() const;
    void setSelectedRange(Range range);

    // --- Traits ---------------------------------------------------------
    bool isSecureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool secure) { secure_ = secure; }
    KeyboardType keyboardType() const { return keyboardType_; }
    // Virtual so a field can map one keyboard to another.
    virtual void setKeyboardType(KeyboardType type) { keyboardType_ = type; }
    ReturnKeyType returnKeyType() const { return returnKeyType_; }
    void setReturnKeyType(ReturnKeyType type) { returnKeyType_ = type; }
    // The return key works only while there is text.
    bool enablesReturnKeyAutomatically() const { return enablesReturnKey_; }
    void setEnablesReturnKeyAutomatically(bool enables) { enablesReturnKey_ = enables; }
    AutocorrectionType autocorrectionType() const { return autocorrection_; }
    void setAutocorrectionType(AutocorrectionType type) { autocorrection_ = type; }
    AutocapitalizationType autocapitalizationType() const { return autocapitalization_; }
    void setAutocapitalizationType(AutocapitalizationType type) { autocapitalization_ = type; }

    // --- Side views and clear button --------------------------------------
    TextFieldViewMode clearButtonMode() const { return clearMode_; }
    void setClearButtonMode(TextFieldViewMode mode);
    const std::shared_ptr<View>& leftView() const { return leftView_; }
    void setLeftView(std::shared_ptr<View> view);
    TextFieldViewMode leftViewMode() const { return leftMode_; }
    void setLeftViewMode(TextFieldViewMode mode);
    const std::shared_ptr<View>& rightView() const { return rightView_; }
    void setRightView(std::shared_ptr<View> view);
    TextFieldViewMode rightViewMode() const { return rightMode_; }
    void setRightViewMode(TextFieldViewMode mode);
    // Whether each shows now (its mode and the editing state). A shown side
    // view is a subview placed at its rectangle.
    bool isLeftViewShown() const;
    bool isRightViewShown() const;
    bool isClearButtonShown() const;
    // Where the side views go within `bounds`: the base puts the view's own
    // size at the left or right edge, centred vertically.
    virtual Rect leftViewRectForBounds(Rect bounds) const;
    virtual Rect rightViewRectForBounds(Rect bounds) const;
    // The caret's rectangle (zero size means no visible caret).
    virtual Rect caretRect() const;
    // Whether the field offers an editing action (kPasteAction...): paste
    // and the others while editing.
    virtual bool canPerformAction(const std::string& action) const;

    // --- Input views ------------------------------------------------------
    std::shared_ptr<View> inputView() const override { return inputView_; }
    void setInputView(std::shared_ptr<View> view) { inputView_ = std::move(view); }
    std::shared_ptr<View> inputAccessoryView() const override { return accessoryView_; }
    void setInputAccessoryView(std::shared_ptr<View> view) { accessoryView_ = std::move(view); }

    void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }
    bool isEditing() const { return editing_; }

    // --- Editing ----------------------------------------------------------
    // Replaces the selection with `text` through the should-change hook, as
    // one edit (a key press, a paste). Answers whether it was applied.
    virtual bool insertText(std::string_view text);
    // Removes the character before the caret (or the selection) through the
    // hook. Subclasses override it (a masked field deletes separators too).
    virtual void deleteBackward();

    // --- What a person does -------------------------------------------------
    // Types `text`: refused (false, nothing typed) unless the field is the
    // first responder; see the header comment.
    bool typeText(std::string_view text);
    // The delete key: refused unless the first responder; runs
    // deleteBackward().
    bool tapDeleteKey();
    // The return key: refused unless the first responder, or when the
    // return key is disabled for an empty text. Asks textFieldShouldReturn;
    // when it allows, sends editing-did-end-on-exit, and resigns when that
    // event has actions. Answers whether the key was pressed.
    bool tapReturnKey();
    // The clear button: refused unless it shows. Asks textFieldShouldClear;
    // when it allows, empties the text, sends editing changed and posts
    // the change notification, and begins editing if it had not.
    bool tapClearButton();
    // Pastes `text` as one edit: refused unless the first responder and
    // canPerformAction(kPasteAction).
    bool paste(std::string_view text);

    bool canBecomeFirstResponder() const override { return isEnabled(); }
    bool isKeyInput() const override { return true; }
    void touchesEnded(Point point) override;
    void layoutSubviews() override;
    std::string dumpDescription() const override;

protected:
    bool allowsBecomingFirstResponder() override;
    bool allowsResigningFirstResponder() override;
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;

    // Applies `replacement` over `range` when the delegate allows it, then
    // sends editing changed and posts the notification.
    bool replace(Range range, std::string_view replacement);

private:
    bool shows(TextFieldViewMode mode) const;
    void updateSideViews();

    std::string text_;
    std::string placeholder_;
    Font font_ = Font::systemFont(17);
    Color textColor_ = Color::blackColor();
    TextAlignment alignment_ = TextAlignment::Natural;
    TextBorderStyle borderStyle_ = TextBorderStyle::None;
    std::optional<Range> selection_;
    bool secure_ = false;
    KeyboardType keyboardType_ = KeyboardType::Default;
    ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
    bool enablesReturnKey_ = false;
    AutocorrectionType autocorrection_ = AutocorrectionType::Default;
    AutocapitalizationType autocapitalization_ = AutocapitalizationType::Sentences;
    TextFieldViewMode clearMode_ = TextFieldViewMode::Never;
    std::shared_ptr<View> leftView_;
    TextFieldViewMode leftMode_ = TextFieldViewMode::Never;
    std::shared_ptr<View> rightView_;
    TextFieldViewMode rightMode_ = TextFieldViewMode::Never;
    std::shared_ptr<View> inputView_;
    std::shared_ptr<View> accessoryView_;
    std::weak_ptr<TextFieldDelegate> delegate_;
    bool editing_ = false;
};

}  // namespace platform::ui
