// Constants of the PIN screen.
#pragma once

// The scene of screen 12.
inline constexpr const char* kTRQRPDPinOperationStoryboard = "TRQRPDPinOperation";
inline constexpr const char* kTRQRPDPinOperationIdentifier = "TRQRPDPinOperationVC";

// The number of boxes of the screen's passcode row: the PIN length.
inline constexpr int kTRQRPDPinOperationPinLength = 4;

// The notification the recognized checkout posts when the app returns to
// the foreground, with the device's biometry type (0 none, 1 fingerprint,
// 2 face) in its user info under kTRQRPDBiomatricType.
inline constexpr const char* kTRQRPDBiomatricStatusChangedNotification = "kTRQRPDBiomatricStatusChangedNotification";
inline constexpr const char* kTRQRPDBiomatricType = "TRQRPDBiomatricType";

// The pad of a screen whose PIN pad is locked.
inline constexpr double kTRQRPDPinOperationLockedPadAlpha = 0.7;

// Accessibility identifiers.
inline constexpr const char* kTRQRPDAccessibilityIDPinOperationTitle = "Label_PinOperation_Title";
inline constexpr const char* kTRQRPDAccessibilityIDPinOperationError = "Label_PinOperation_Error";
inline constexpr const char* kTRQRPDAccessibilityIDPinOperationPasscode = "PasscodeView_PinOperation_Passcode";
inline constexpr const char* kTRQRPDAccessibilityIDPinOperationUsePassword = "Button_PinOperation_UsePassword";
inline constexpr const char* kTRQRPDAccessibilityIDPinOperationResetPIN = "Button_PinOperation_ResetPIN";
inline constexpr const char* kTRQRPDAccessibilityIDPinOperationPinPad = "PinPadView_PinOperation_PinPad";
