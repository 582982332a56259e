/*
 * Supplies the fixed style values through virtual getters that read no state, so a derived theme
 * can replace one and keep the others.
 */
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDTheme.h"

#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDCommonComponentConstants.h"

double TRQRPDTheme::buttonCornerRadius() const { return kTRQRPDButtonCornerRadius; }

platform::ui::Color TRQRPDTheme::disabledBackgroundColor() const { return platform::ui::Color::lightGrayColor(); }

platform::ui::Color TRQRPDTheme::textFieldTintColor() const { return platform::ui::Color::clearColor(); }
