// Names and values of the select-payment screen: its embed segue, image,
// bottom-bar shadow and accessibility identifiers.
#pragma once

// The embed segue that puts the card selector into the screen.
inline constexpr const char* kTRQRPDSelectPaymentCardListSegue = "CardList";
// The image of the express-checkout information button.
inline constexpr const char* kTRQRPDCheckoutInfoButtonIcon = "info_icon";
// The bottom bar's shadow, which serves as its separator.
inline constexpr double kTRQRPDSelectPaymentBottomShadowOpacity = 0.2;

// Accessibility identifiers.
inline constexpr const char* kTRQRPDAccessibilityIDSelectPaymentTitle = "Label_SelectPayment_Title";
inline constexpr const char* kTRQRPDAccessibilityIDSelectPaymentDescription = "Label_SelectPayment_Description";
inline constexpr const char* kTRQRPDAccessibilityIDSelectPaymentCheckoutTitle = "Label_SelectPayment_Checkout_Title";
inline constexpr const char* kTRQRPDAccessibilityIDSelectPaymentCheckoutDescription =
    "Label_SelectPayment_Checkout_Description";
inline constexpr const char* kTRQRPDAccessibilityIDSelectPaymentContinueButton = "Label_SelectPayment_ContinueButton";
inline constexpr const char* kTRQRPDAccessibilityIDSelectPaymentInfoButton = "Button_SelectPayment_Info";
