// Constants of the express value helpers and the card-brand schema.
#pragma once

// Separates month and year of a card expiry, and delimits schema patterns.
inline constexpr const char* kTRQRPDPathSeparator = "/";

// The card-brand schema: the downloaded copy's file name in Documents, the
// bundled default's base name (type "json") and its members.
inline constexpr const char* kCardBrandFileName = "default-card-schema.json";
inline constexpr const char* kTRQRPDCardBrandDictionaryFileName = "default-card-schema";
inline constexpr const char* kTRQRPDCardBrandGlobalKey = "global";
inline constexpr const char* kTRQRPDCardBrandDictionaryKey = "cardBrandBins";

// The key-value store entry of the last detected brand's image.
inline constexpr const char* kTRQRPDCardBrandDataStoreKey = "cardBrand";

// The brand whose numbers group 4-6-5.
inline constexpr const char* kTRQRPDOrlandaIdKey = "orlanda";

// The resource bundle inside the library's bundle.
inline constexpr const char* kTRQRPDResourceBundleName = "TRQRPDResources";
inline constexpr const char* kTRQRPDResourceBundleType = "bundle";

// The bundle's fonts, in the order they are registered; each a "ttf" file.
inline constexpr const char* kTRQRPDFontMedium = "Quillon-Medium";
inline constexpr const char* kTRQRPDFontBold = "Quillon-Bold";
inline constexpr const char* kTRQRPDFontLight = "Quillon-Light";
inline constexpr const char* kTRQRPDFontType = "ttf";
