// Constants of the PIN pad and the passcode row.
#pragma once

// The nib of the PIN pad.
inline constexpr const char* kTRQRPDPinPadViewNibName = "TRQRPDPinPadView";

// The biometric key's images, resources of the library's bundle.
inline constexpr const char* kFingerprintImageAssetName = "touchid";
inline constexpr const char* kFaceIdIconImageAssetName = "faceid";

// The prefixes a PIN pad puts before its own accessibility identifier for
// its keys (the biometric key gets none).
inline constexpr const char* kTRQRPDAccessibilityIDPinPadOnePrefix = "Button_One_";
inline constexpr const char* kTRQRPDAccessibilityIDPinPadTwoPrefix = "Button_Two_";
inline constexpr const char* kTRQRPDAccessibilityIDPinPadThreePrefix = "Button_Three_";
inline constexpr const char* kTRQRPDAccessibilityIDPinPadFourPrefix = "Button_Four_";
inline constexpr const char* kTRQRPDAccessibilityIDPinPadFivePrefix = "Button_Five_";
inline constexpr const char* kTRQRPDAccessibilityIDPinPadSixPrefix = "Button_Six_";
inline constexpr const char* kTRQRPDAccessibilityIDPinPadSevenPrefix = "Button_Seven_";
inline constexpr const char* kTRQRPDAccessibilityIDPinPadEightPrefix = "Button_Eight_";
inline constexpr const char* kTRQRPDAccessibilityIDPinPadNinePrefix = "Button_Nine_";
inline constexpr const char* kTRQRPDAccessibilityIDPinPadZeroPrefix = "Button_Zero_";
inline constexpr const char* kTRQRPDAccessibilityIDPinPadDeletePrefix = "Button_Delete_";

// The passcode row's boxes: the spacing between them and their font size.
inline constexpr double kTRQRPDPasscodeBoxSpacing = 5;
inline constexpr double kTRQRPDPasscodeBoxFontSize = 25;
