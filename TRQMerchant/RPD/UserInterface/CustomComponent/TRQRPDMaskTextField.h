// A text field that lays its digits out by a mask as they are typed ("d"
// for each digit, every other character a separator shown literally, as
// TRQRPDMaskEditor does), deletes a separator together with the digit
// before it, and hands back the bare digits.
//
// Reformatting: every editing-changed event whose text differs from the
// text the field last wrote schedules, one main-queue turn later, the
// formatted digits as the new text, and sends editing changed again so the
// screen sees them. Until that turn the text shows the raw edit.
//
// Deleting: the field itself asks no change hook. The screen's text-field
// delegate forwards its shouldChangeCharactersInRange for this field to the
// field's own, which turns any one-character deletion into the smart
// backspace (always from the end of the text) and allows every other edit.
//
// A mask without a digit place (none, "", "--") is no mask: the field then
// keeps only the digits, and a backspace empties it.
//
// Thread-safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDTextField.h"

class TRQRPDMaskTextField : public TRQRPDTextField {
public:
    static std::shared_ptr<TRQRPDMaskTextField> init() { return initWithFrame({}); }
    static std::shared_ptr<TRQRPDMaskTextField> initWithFrame(platform::ui::Rect frame);
    static std::shared_ptr<TRQRPDMaskTextField> initWithCoder(const platform::ui::ViewArchive& archive);

    // The mask; nothing means no mask.
    const std::optional<std::string>& format() const { return format_; }
    void setFormat(std::optional<std::string> format);
    // The text the field itself last wrote.
    const std::optional<std::string>& currentFormattedText() const { return currentFormattedText_; }
    void setCurrentFormattedText(std::optional<std::string> text) { currentFormattedText_ = std::move(text); }

    // The typed digits without separators. Digits the mask writes itself
    // ("+1 ddd": the 1) are not part of them; digits beyond the mask's
    // places neither.
    std::string unformattedText() const;

    // The editing-changed handler (see the header comment).
    void formatInput(platform::ui::TextField& field);
    // The smart backspace: the last character goes, with every separator
    // directly before it; the field then sends editing changed.
    void deleteBackward() override;
    // False, after the smart backspace, for a deletion of exactly one
    // character; true for every other edit.
    bool shouldChangeCharactersInRange(platform::Range range, const std::string& replacement);

protected:
    friend class TRQRPDTextField;
    using TRQRPDTextField::TRQRPDTextField;

private:
    // The number pad and the field's own editing-changed handler.
    void maskSetUp();
    // Whether the format has a digit place.
    bool hasMask() const;

    std::optional<std::string> format_;
    // Read from the format once, not per keystroke: its characters, and those
    // that are digit places or fixed digits.
    std::u32string formatCharacters_;
    std::u32string skeleton_;
    std::optional<std::string> currentFormattedText_;
};
