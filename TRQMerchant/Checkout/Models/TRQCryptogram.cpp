/*
 * Looks up a cryptogram's identifier by index; 1 gives "UCAF", while 3 or -1 leaves it empty.
 */
#include "TRQMerchant/Checkout/Models/TRQCryptogram.h"

TRQCryptogram::TRQCryptogram(TRQCryptogramTypeIndex type) : cryptogramType_(type) {
    if (type >= 0 && static_cast<std::size_t>(type) < TRQCryptogramTypeToString.size()) {
        cryptogramIdentifier_ = TRQCryptogramTypeToString[static_cast<std::size_t>(type)];
    }
}
