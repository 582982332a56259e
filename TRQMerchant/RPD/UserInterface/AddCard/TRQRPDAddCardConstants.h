// Names of the add-card screen.
#pragma once

// Holds the fixed strings of the add-card screen: its storyboard and scene names, the page names
// for analytics, of which one is reported at each appearance, and the accessibility identifiers of
// its controls. Being inline, each constant is one shared definition across the sources that
// include it.
inline constexpr const char* kTRQRPDAddCardStoryboard = "TRQRPDAddCard";
inline constexpr const char* kTRQRPDAddCardIdentifier = "TRQRPDAddCardVC";
// The analytics page names: after signing in again, and from select payment.
inline constexpr const char* kEnterCardName = "Enter Card";
inline constexpr const char* kAddCard = "Add Card";

// Identifiers are not localized, so a UI test finds a control by the same name in any language.
inline constexpr const char* kTRQRPDAccessibilityIDAddCardFirstName = "InputField_AddCard_FirstName";
inline constexpr const char* kTRQRPDAccessibilityIDAddCardLastName = "InputField_AddCard_LastName";
inline constexpr const char* kTRQRPDAccessibilityIDAddCardCardNumber = "InputField_AddCard_CardNumber";
inline constexpr const char* kTRQRPDAccessibilityIDAddCardExpiryDate = "InputField_AddCard_ExpiryDate";
inline constexpr const char* kTRQRPDAccessibilityIDAddCardCVV = "InputField_AddCard_CVV";
inline constexpr const char* kTRQRPDAccessibilityIDAddCardZipCode = "InputField_AddCard_ZipCode";
inline constexpr const char* kTRQRPDAccessibilityIDAddCardAddACard = "Label_AddCard_AddACard";
inline constexpr const char* kTRQRPDAccessibilityIDAddCardDescription = "Label_AddCard_Description";
inline constexpr const char* kTRQRPDAccessibilityIDAddCardContinue = "Button_AddCard_Continue";
inline constexpr const char* kTRQRPDAccessibilityIDAddCardScanCard = "Button_AddCard_ScanCard";
