/*
 * Keeps a button's background in step with its enabled state by swapping two stored colours, and
 * passes corner radius and underlined titles on to the layer and the attributed title.
 */
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDButton.h"

namespace ui = platform::ui;

double TRQRPDButton::cornerRadius() const {
    // The layer is made on first use; reading it changes nothing a caller sees.
    return const_cast<TRQRPDButton*>(this)->layer().cornerRadius();
}

void TRQRPDButton::setCornerRadius(double radius) {
    layer().setCornerRadius(radius);
    layer().setMasksToBounds(true);
}

void TRQRPDButton::setEnabled(bool enabled) {
    // Must run before the base call below, while isEnabled() still gives the old state. Without
    // this test, disabling twice would save the disabled colour as the one to restore.
    if (enabled != isEnabled()) {
        if (enabled) {
            setBackgroundColor(enableBackgroundColor_);
        } else {
            enableBackgroundColor_ = backgroundColor();
            setBackgroundColor(disabledBackgroundColor_);
        }
    }
    Button::setEnabled(enabled);
}

void TRQRPDButton::setTitleWithUnderline(const std::string& title, const ui::Color& color) {
    setAttributedTitle(ui::AttributedString(title, {{ui::kUnderlineStyleAttributeName, ui::kUnderlineStyleSingle},
                                                    {ui::kUnderlineColorAttributeName, color},
                                                    {ui::kForegroundColorAttributeName, color}}),
                       ui::ControlState::Normal);
}
