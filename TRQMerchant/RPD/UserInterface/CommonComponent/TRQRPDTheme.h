// The style values of the express forms (fixed): the buttons' corner
// radius, the background of a disabled button and the text fields' tint.
// Screens hold it as a std::shared_ptr<TRQRPDTheme>; another theme derives
// from it.
//
// Thread safety: the values never change; any thread.
#pragma once

#include "platform/ui/Color.h"

class TRQRPDTheme {
public:
    virtual ~TRQRPDTheme() = default;

    // kTRQRPDButtonCornerRadius.
    virtual double buttonCornerRadius() const;
    // The platform's light grey.
    virtual platform::ui::Color disabledBackgroundColor() const;
    // Clear.
    virtual platform::ui::Color textFieldTintColor() const;
};
