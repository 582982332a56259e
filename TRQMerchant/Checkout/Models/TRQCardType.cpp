/*
 * Looks up a brand's id and name by index; index 2 gives "silvane", while 6 or -1 leaves both
 * empty.
 */
#include "TRQMerchant/Checkout/Models/TRQCardType.h"

TRQCardType::TRQCardType(TRQCardTypeIndex type) : cardType_(type) {
    if (type >= 0 && static_cast<std::size_t>(type) < TRQCardTypeToString.size()) {
        cardIdentifier_ = TRQCardTypeToString[static_cast<std::size_t>(type)];
        cardName_ = TRQCardTypeToNameString[static_cast<std::size_t>(type)];
    }
}
