// What the sign-in screen and its view model share: the legal texts the user
// may have to accept again (TRQRPDLegalContentType), the name of the
// screen's change (pencil) image, and the screen's scene, page name and
// accessibility identifiers.
#pragma once

#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDLegalContentType.h"

inline constexpr const char* kTRQRPDEditIcon = "ic_mode_edit";

inline constexpr const char* kTRQRPDSignInStoryboard = "TRQRPDSignIn";
inline constexpr const char* kTRQRPDSignInIdentifier = "TRQRPDSignInVC";
// The analytics page name of the screen.
inline constexpr const char* kSignInName = "Sign-In";

inline constexpr const char* kTRQRPDAccessibilityIDSignInLabelSignInTitle = "Label_SignIn_Title";
inline constexpr const char* kTRQRPDAccessibilityIDSignInLabelDescription = "Label_SignIn_Description";
inline constexpr const char* kTRQRPDAccessibilityIDSignInTextViewWalletSelectorDescription =
    "TextView_Wallet_Selector_Description";
inline constexpr const char* kTRQRPDAccessibilityIDSignInButtonContinue = "Button_SignIn_Continue";
inline constexpr const char* kTRQRPDAccessibilityIDSignInButtonForgotPassword = "Button_SignIn_ForgotPassword";
inline constexpr const char* kTRQRPDAccessibilityIDSignInTextFieldPassword = "InputView_SignIn_Password";
inline constexpr const char* kTRQRPDAccessibilityIDSignInTextFieldEmailOrPhone = "InputView_SignIn_EmailOrMobile";
