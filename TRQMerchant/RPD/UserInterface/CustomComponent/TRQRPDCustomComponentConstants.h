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
