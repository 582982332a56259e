// Constants of the recognized-checkout screen.
#pragma once

// The scene of screen 6 and its card list's embed segue.
inline constexpr const char* kTRQRPDRecognizedCheckoutStoryboard = "TRQRPDRecognizedCheckout";
inline constexpr const char* kTRQRPDRecognizedCheckoutIdentifier = "TRQRPDRecognizedCheckoutVC";
inline constexpr const char* kTRQRPDRecognizedCheckoutCardListSegue = "CardList";

// The footer's shadow while the card list shows its separator.
inline constexpr double kTRQRPDRecognizedCheckoutFooterShadowOpacity = 0.2;

// Accessibility identifiers.
inline constexpr const char* kTRQRPDAccessibilityIDRecognizeForgotPassword = "Button_Recognize_Forgotpassword";
inline constexpr const char* kTRQRPDAccessibilityIDRecognizePassword = "InputField_Recognize_Password";
inline constexpr const char* kTRQRPDAccessibilityIDRecognizeConfirm = "Button_Recognize_Confirm";
inline constexpr const char* kTRQRPDAccessibilityIDRecognizeTitle = "Text_Recognize_Title";
inline constexpr const char* kTRQRPDAccessibilityIDRecognizeDescription = "Text_Recognize_Description";
inline constexpr const char* kTRQRPDAccessibilityIDRecognizeExpressTitle = "Text_Recognize_Express_Title";
inline constexpr const char* kTRQRPDAccessibilityIDRecognizeExpressDescription = "Text_Recognize_Express_Description";
