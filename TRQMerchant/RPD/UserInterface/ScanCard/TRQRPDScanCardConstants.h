// Names of the card scanner screen.
#pragma once

#include <functional>
#include <memory>

#include "platform/ui/ScannedCard.h"

inline constexpr const char* kTRQRPDScanCardStoryboard = "TRQRPDScanCard";
inline constexpr const char* kTRQRPDScanCardIdentifier = "TRQRPDScanCardVC";
// The analytics page name of the screen.
inline constexpr const char* kScanName = "Scan Card";

inline constexpr const char* kTRQRPDAccessibilityIDScanCardAlignCardLabel = "Label_ScanCard_AlignCard";
inline constexpr const char* kTRQRPDAccessibilityIDScanCardScanView = "View_ScanCard_Scanner";
inline constexpr const char* kTRQRPDAccessibilityIDScanCardOverlay = "View_ScanCard_Overlay";

// What the screen hands the scanned card to (the card may be null when the
// scanner gave none). The flow coordinator's parameter for the screen is a
// std::shared_ptr of it.
using TRQRPDScanCardCompletionBlock = std::function<void(std::shared_ptr<const platform::ui::ScannedCard>)>;
