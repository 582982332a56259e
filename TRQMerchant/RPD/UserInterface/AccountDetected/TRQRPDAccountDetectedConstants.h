// Names and values of the account-detected screen.
#pragma once

#include <cstdint>

inline constexpr const char* kTRQRPDAccountDetectedStoryboard = "TRQRPDAccountDetected";
inline constexpr const char* kTRQRPDAccountDetectedIdentifier = "TRQRPDAccountDetectedVC";
// The analytics page name of the screen.
inline constexpr const char* kDetectionDirectName = "Account Detection Direct";

inline constexpr const char* kTRQRPDAccessibilityIDAccountDetectTitle = "Label_Account_Detect_Title";
inline constexpr const char* kTRQRPDAccessibilityIDAccountDetectDescription = "Label_Account_Detect_Description";
inline constexpr const char* kTRQRPDAccessibilityIDAccountDetectSignIn = "Button_Account_Detect_Signin";

// The colour of the address in the description: each component over
// kTRQRPDAttributedTextWhiteColor.
inline constexpr double kTRQRPDAttributedAccountDetectedTextRedColor = 252.0;
inline constexpr double kTRQRPDAttributedAccountDetectedTextGreenColor = 90.0;
inline constexpr double kTRQRPDAttributedAccountDetectedTextBlueColor = 95.0;
inline constexpr std::int64_t kTRQRPDAttributedTextWhiteColor = 255;
inline constexpr std::int64_t kTRQRPDAttributedTextAlpha = 1;
