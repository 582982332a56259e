// Names and values the base screen and the top bar share with the screens.
#pragma once

#include <cstdint>

// The image of the custom back button.
inline constexpr const char* kTRQRPDBackButtonIcon = "Back_Button";
// The width of the fixed space before the custom back button.
inline constexpr std::int64_t kBackButtonNegativeSpace = -8;
inline constexpr std::int64_t kTRQRPDButtonCornerRadius = 5;
// The downloaded wallet logo, in the app's Caches folder.
inline constexpr const char* kTRQRPDWalletLogoImageName = "trqRPDWalletLogoImage.svg";
// The logo shown when the wallet's logo cannot be drawn.
inline constexpr const char* kFendrelLogoImageName = "FD-Logo";

// Accessibility identifiers of the top bar.
inline constexpr const char* kTRQRPDAccessibilityIDTopBarLogo = "Image_TopBar_Logo";
inline constexpr const char* kTRQRPDAccessibilityIDTopBarSignOut = "Button_TopBar_SignOut";
// The custom back button of a screen.
inline constexpr const char* kTRQRPDAccessibilityIDButtonBack = "Button_Back";
