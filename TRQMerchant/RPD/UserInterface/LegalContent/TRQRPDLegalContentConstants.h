// Identifiers of the legal-content screen.
#pragma once

// Fixed strings that name the screen's storyboard, its identifier and its web view for
// accessibility.
inline constexpr const char* kTRQRPDLegalContentStoryboard = "TRQRPDLegalContent";
inline constexpr const char* kTRQRPDLegalContentIdentifier = "TRQRPDLegalContentVC";
inline constexpr const char* kTRQRPDAccessibilityIDLegalContentWebView = "WebView_LegalContent";
