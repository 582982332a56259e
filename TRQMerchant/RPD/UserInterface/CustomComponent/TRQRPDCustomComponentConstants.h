// Constants of the express form widgets.
#pragma once

#include "TRQMerchant/RPD/Utilities/TRQRPDUtilitiesConstants.h"

// The attribute that marks a link range of a link text with the link's
// index (a number), beside the platform's link attribute.
inline constexpr const char* kTRQRPDCustomClickTag = "customClickTag";

// The font of link texts: one of the resource bundle's registered fonts.
inline constexpr const char* kTRQRPDQuillonLight = kTRQRPDFontLight;

// The prefixes a labelled input puts before its own accessibility
// identifier for its text field and its error label.
inline constexpr const char* kTRQRPDAccessibilityIDTextFieldPrefix = "TextField_";
inline constexpr const char* kTRQRPDAccessibilityIDLabelPrefix = "Label_";

// The nib of the labelled input.
inline constexpr const char* kTRQRPDInputFieldViewNibName = "TRQRPDInputFieldView";

// The prefixes the e-mail-or-mobile field puts before its own accessibility
// identifier for its dial-code field, its country selector and its
// right-hand button.
inline constexpr const char* kTRQRPDAccessibilityIDCountryCodePrefix = "TextField_CC_";
inline constexpr const char* kTRQRPDAccessibilityIDCountryInputPrefix = "TextField_CI_";
inline constexpr const char* kTRQRPDAccessibilityIDButtonRightPrefix = "ButtonRight_";

// The images of the e-mail-or-mobile field, in the library's bundle.
inline constexpr const char* kTRQRPDCountrySelectorDropDownArrowIcon = "DropDownArrow";
inline constexpr const char* kTRQRPDCountrySelectorEmailIcon = "Email_icon";

// The title key of the country picker's Done button.
inline constexpr const char* kTRQRPDPickerDoneButtonTitleKey = "trq_rpd_express_chackout_info_alert_donebutton";

// The nib of the masked labelled input.
inline constexpr const char* kTRQRPDMaskInputFieldViewNibName = "TRQRPDMaskInputFieldView";

// The masked field's mask character: each one in a mask stands for a digit.
inline constexpr const char* kTRQRPDMaskCharacter = "d";
