// A view that takes typed text itself, without a text field: it can become
// first responder (the keyboard, or its replacement input view, shows) and
// receives key presses through insertText(), deleteBackward() and hasText(),
// which subclasses implement (a passcode row keeps its digits).
//
// Thread-safety: main thread only.
#pragma once

#include <string_view>

#include "platform/ui/TextInputTraits.h"
#include "platform/ui/View.h"

namespace platform::ui {

class KeyInputView : public View {
public:
    explicit KeyInputView(Rect frame = {});

    // The key-input interface; the base keeps nothing.
    virtual bool hasText() const { return false; }
    virtual void insertText(std::string_view /*text*/) {}
    virtual void deleteBackward() {}

    KeyboardType keyboardType() const { return keyboardType_; }
    void setKeyboardType(KeyboardType type) { keyboardType_ = type; }
    ReturnKeyType returnKeyType() const { return returnKeyType_; }
    void setReturnKeyType(ReturnKeyType type) { returnKeyType_ = type; }
    bool isSecureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool secure) { secure_ = secure; }

    std::shared_ptr<View> inputView() const override { return inputView_; }
    void setInputView(std::shared_ptr<View> view) { inputView_ = std::move(view); }
    std::shared_ptr<View> inputAccessoryView() const override { return accessoryView_; }
    void setInputAccessoryView(std::shared_ptr<View> view) { accessoryView_ = std::move(view); }

    bool canBecomeFirstResponder() const override { return true; }
    bool isKeyInput() const override { return true; }

    // What a person does: each character (grapheme cluster, "\n" included)
    // goes to insertText(). Refused (false) unless the view is the first
    // responder.
    bool typeText(std::string_view text);
    // The delete key: deleteBackward(); refused unless the first responder.
    bool tapDeleteKey();

private:
    KeyboardType keyboardType_ = KeyboardType::Default;
    ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
    bool secure_ = false;
    std::shared_ptr<View> inputView_;
    std::shared_ptr<View> accessoryView_;
};

}  // namespace platform::ui
