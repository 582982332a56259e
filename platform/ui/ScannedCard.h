// A payment card as a card scanner read it from the camera image: the
// number and the expiry as printed. A scanner fills what it could read;
// the rest stays empty, and nothing here is checked: readers of a card
// decide what to do with a missing number or an impossible date.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform::ui {

struct ScannedCard {
    std::optional<std::string> cardNumber;  // the digits as read, or nothing
    std::int64_t expiryMonth = 0;           // 1 to 12 when read; 0 when not
    std::int64_t expiryYear = 0;            // as read (2029, 29); 0 when not
};

}  // namespace platform::ui
