// A row of boxes that shows how many characters of a passcode (a PIN) have
// been typed: boxes holding a character in the highlight colour, empty ones
// in the normal colour, every box a secure text field so both show as a
// dot. The view takes typed text itself (it is a key-input view): a touch
// makes it first responder, the keyboard (or the replacement input view)
// types into it, and the PIN pad's screen inserts its keys' digits.
//
// The number of boxes is the length at which the passcode is complete: on
// every refresh of the boxes while the passcode has that length (a colour
// change included) the delegate is told the passcode. Completion is not
// stored; the owner clears the passcode to start again. Until the number of
// boxes is set there are none, typing is not limited, and every refresh
// reports the empty passcode as complete.
//
// The passcode is a secret: the view never logs it.
//
// Thread-safety: main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDPasscodeViewDelegate.h"
#include "platform/ui/Color.h"
#include "platform/ui/KeyInputView.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/StackView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewArchive.h"

class TRQRPDPasscodeView : public platform::ui::KeyInputView {
public:
    static std::shared_ptr<TRQRPDPasscodeView> initWithFrame(platform::ui::Rect frame);
    // Decodes the archived frame and subviews, then runs the same set-up.
    static std::shared_ptr<TRQRPDPasscodeView> initWithCoder(const platform::ui::ViewArchive& archive);

    // The typed characters; never absent.
    const std::string& passcode() const { return passcode_; }
    // Absent becomes "". With boxes, a text longer than their number is cut
    // to one character fewer than the boxes (whole characters, UTF-16
    // units counted). Stores it and refreshes the boxes.
    void setPasscode(std::optional<std::string> passcode);

    // 0 until set, at least 1 once set.
    std::int32_t numberOfFields() const { return numberOfFields_; }
    // Stores `count` (1 when below 2), rebuilds the boxes, then sets the
    // current passcode again (cut to the new size, boxes refreshed).
    void setNumberOfFields(std::int32_t count);

    const platform::ui::Color& highlightColor() const { return highlightColor_; }
    void setHighlightColor(platform::ui::Color color);
    const platform::ui::Color& normalColor() const { return normalColor_; }
    void setNormalColor(platform::ui::Color color);

    // Not owned.
    std::shared_ptr<TRQRPDPasscodeViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<TRQRPDPasscodeViewDelegate> delegate) { delegate_ = std::move(delegate); }

    const std::shared_ptr<platform::ui::StackView>& stackView() const { return stackView_; }
    // The boxes, in order.
    const std::vector<std::shared_ptr<platform::ui::View>>& boxes() const { return stackView_->arrangedSubviews(); }
    // The constraints that pin the stack to the view's edges.
    const std::vector<std::shared_ptr<platform::ui::LayoutConstraint>>& stackConstraints() const {
        return stackConstraints_;
    }

    // The replacement accessory view, under the name the screens use.
    void setinputAccessoryView(std::shared_ptr<platform::ui::View> view) { setInputAccessoryView(std::move(view)); }

    // While disabled (a locked PIN pad) the view resigns as first responder,
    // cannot become one again, and ignores typed and inserted text and the
    // delete key; the passcode can still be set in code. Enabled by default.
    bool isKeyInputEnabled() const { return keyInputEnabled_; }
    void setKeyInputEnabled(bool enabled);

    // --- Key input
    bool canBecomeFirstResponder() const override { return keyInputEnabled_; }
    bool hasText() const override { return !passcode_.empty(); }
    // Appends `text` through setPasscode() and asks for a redraw while the
    // passcode is shorter than the boxes' number (always, without boxes);
    // ignored otherwise.
    void insertText(std::string_view text) override;
    // Removes the last character through setPasscode() when there is one;
    // asks for a redraw in every case.
    void deleteBackward() override;
    // A touch makes the view first responder.
    void touchesBegan(platform::ui::Point point) override;

    void layoutSubviews() override;
    std::string dumpDescription() const override;

protected:
    explicit TRQRPDPasscodeView(platform::ui::Rect frame) : KeyInputView(frame) {}

private:
    template <class Make>
    static std::shared_ptr<TRQRPDPasscodeView> make(platform::ui::Rect frame, Make decode);
    void commonInit();
    void rebuildBoxes();
    void refreshBoxes();
    bool hasBoxes() const { return numberOfFields_ > 0; }

    std::string passcode_;
    std::int32_t numberOfFields_ = 0;
    platform::ui::Color highlightColor_ = platform::ui::Color::darkGrayColor();
    platform::ui::Color normalColor_ = platform::ui::Color::lightGrayColor();
    std::weak_ptr<TRQRPDPasscodeViewDelegate> delegate_;
    std::shared_ptr<platform::ui::StackView> stackView_;
    std::vector<std::shared_ptr<platform::ui::LayoutConstraint>> stackConstraints_;
    bool keyInputEnabled_ = true;
};
