// A card the card scanner read: its number and expiry as the scanning
// component gives them. A plain record.
#pragma once

#include <cstdint>
#include <string>

struct TRQRPDScannedCard {
    std::string cardNumber;
    std::int64_t expiryMonth = 0;
    std::int64_t expiryYear = 0;
};
