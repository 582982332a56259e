/*
 * Turns each edit into bare digits and lays them out again by the mask. An edit reaches
 * formatInput(), which queues a main-queue turn; that turn strips the text with unformattedText(),
 * formats it and announces the result. A backspace skips the formatter and cuts the text directly.
 * Both paths record what they wrote in currentFormattedText_ before sending the event, which is
 * how formatInput() recognises the field's own writes and stops.
 */
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDMaskTextField.h"

#include <algorithm>

#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDMaskEditor.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Text.h"
#include "platform/ui/MainThread.h"

namespace ui = platform::ui;

namespace {

// The mask character (kTRQRPDMaskCharacter) as one character.
constexpr char32_t kMaskPlace = U'd';

}  // namespace

std::shared_ptr<TRQRPDMaskTextField> TRQRPDMaskTextField::initWithFrame(ui::Rect frame) {
    auto field = makeWithFrame<TRQRPDMaskTextField>(frame);
    field->maskSetUp();
    return field;
}

std::shared_ptr<TRQRPDMaskTextField> TRQRPDMaskTextField::initWithCoder(const ui::ViewArchive& archive) {
    auto field = makeWithCoder<TRQRPDMaskTextField>(archive);
    field->maskSetUp();
    return field;
}

void TRQRPDMaskTextField::maskSetUp() {
    setKeyboardType(ui::KeyboardType::NumberPad);
    addTarget(sharedAs<TRQRPDMaskTextField>(), &TRQRPDMaskTextField::formatInput, ui::ControlEvents::EditingChanged);
}

void TRQRPDMaskTextField::setFormat(std::optional<std::string> format) {
    format_ = std::move(format);
    formatCharacters_ = format_ ? TRQRPDMaskEditor::characters(*format_) : std::u32string();
    // The skeleton lines up one to one with the digits found in a formatted text: "+1 ddd" gives
    // "1ddd". Text already in the field is not laid out again here.
    skeleton_.clear();
    for (const char32_t character : formatCharacters_) {
        if (character == kMaskPlace || TRQRPDMaskEditor::isDigit(character)) {
            skeleton_.push_back(character);
        }
    }
}

bool TRQRPDMaskTextField::hasMask() const { return formatCharacters_.find(kMaskPlace) != std::u32string::npos; }

std::string TRQRPDMaskTextField::unformattedText() const {
    if (!hasMask()) {
        return platform::text::decimalDigits(text());
    }
    const auto digits = TRQRPDMaskEditor::characters(platform::text::decimalDigits(text()));
    std::u32string kept;
    for (std::size_t i = 0, n = std::min(skeleton_.size(), digits.size()); i < n; ++i) {
        // A place holds "d", which no digit equals, so typed digits stay and a matching fixed
        // digit goes: "+1 23" has digits "123", which against "1ddd" leave "23".
        if (digits[i] != skeleton_[i]) {
            kept.push_back(digits[i]);
        }
    }
    return TRQRPDMaskEditor::utf8(kept);
}

void TRQRPDMaskTextField::formatInput(ui::TextField& /*field*/) {
    if (text() == currentFormattedText_) {
        return;  // the field's own write, or no change
    }
    std::weak_ptr<TRQRPDMaskTextField> weak = sharedAs<TRQRPDMaskTextField>();
    // The weak pointer lets the field be destroyed before the turn runs.
    platform::dispatchAsyncMain([weak] {
        auto field = weak.lock();
        if (!field || field->text() == field->currentFormattedText_) {
            return;  // gone, or an earlier turn has formatted this edit already
        }
        field->setText(
            TRQRPDMaskEditor::stringWithNumberFormat(field->unformattedText(), field->formatCharacters_, kMaskPlace));
        // Must precede the event, which calls formatInput() again; with the old value there, every
        // turn would queue another.
        field->currentFormattedText_ = field->text();
        field->sendActionsForControlEvents(ui::ControlEvents::EditingChanged);
    });
}

void TRQRPDMaskTextField::deleteBackward() {
    ui::requireMainThread("TRQRPDMaskTextField::deleteBackward");
    auto self = shared_from_this();
    const auto characters = TRQRPDMaskEditor::characters(text());
    const std::u32string_view places = hasMask() ? std::u32string_view(formatCharacters_) : std::u32string_view();
    // Stays empty when no digit place is found, so the field is then cleared. With "ddd-ddd",
    // "123-4" becomes "123".
    std::string kept;
    // Keep the first i characters for the last i whose position before it is
    // a digit place; positions past the mask's end are separators.
    for (std::size_t i = characters.empty() ? 0 : characters.size() - 1; i >= 1; --i) {
        if (i - 1 < places.size() && places[i - 1] == kMaskPlace) {
            kept = TRQRPDMaskEditor::utf8(std::u32string_view(characters).substr(0, i));
            break;
        }
    }
    setText(kept);
    // Recorded so that formatInput() does not put the separator just removed back after "123".
    currentFormattedText_ = text();
    sendActionsForControlEvents(ui::ControlEvents::EditingChanged);
}

bool TRQRPDMaskTextField::shouldChangeCharactersInRange(platform::Range range, const std::string& replacement) {
    if (range.length == 1 && replacement.empty()) {
        deleteBackward();
        // The deletion is already done; allowing the edit as well would remove another character.
        return false;
    }
    return true;
}
