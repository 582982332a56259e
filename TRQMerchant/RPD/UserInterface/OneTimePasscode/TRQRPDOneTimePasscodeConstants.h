// Names and values of the one-time passcode screen: its scene, its page
// name and its accessibility identifiers.
#pragma once

// The scene of screen 3.
inline constexpr const char* kTRQRPDOneTimePasscodeStoryboard = "TRQRPDOneTimePasscode";
inline constexpr const char* kTRQRPDOneTimePasscodeIdentifier = "TRQRPDOneTimePasscodeVC";

// The page name of the screen's page view.
inline constexpr const char* kOneTimePassCode = "One Time Passcode";

// The channels the wallet sends a passcode through.
inline constexpr const char* kTRQRPDOTPChannelEmail = "EMAIL";
inline constexpr const char* kTRQRPDOTPChannelSMS = "SMS";

// Accessibility identifiers. The passcode field hands its identifier on:
// its text field is "TextField_" + it, its error label "Label_" + it.
inline constexpr const char* kTRQRPDAccessibilityIDOTPTextFieldPasscode = "InputField_OTP_Passcode";
inline constexpr const char* kTRQRPDAccessibilityIDOTPLabelTitle = "Label_OTP_Title";
inline constexpr const char* kTRQRPDAccessibilityIDOTPLabelDescription = "Label_OTP_Description";
inline constexpr const char* kTRQRPDAccessibilityIDOTPButtonContinue = "Button_OTP_Continue";
inline constexpr const char* kTRQRPDAccessibilityIDOTPButtonResendPasscode = "Button_OTP_Resend_Passcode";
inline constexpr const char* kTRQRPDAccessibilityIDOTPButtonSendCodeToEmail = "Button_OTP_Send_Code_To_Email";
inline constexpr const char* kTRQRPDAccessibilityIDOTPLabelMaxAttempts = "Label_OTP_Max_Attempts";
