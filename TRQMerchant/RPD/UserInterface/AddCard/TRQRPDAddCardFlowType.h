// Why add card was opened, which decides where it goes once the card is
// added.
#pragma once

#include <cstdint>

enum class TRQRPDAddCardFlowType : std::int64_t {
    // After signing in again to add a card: a new select payment follows.
    signInAgain = 0,
    // From select payment: back to it.
    fromSelectPayment = 1,
};
