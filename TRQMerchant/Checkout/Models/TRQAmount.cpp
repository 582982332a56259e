/*
 * Rounds each new total to two decimal places before storing it; the double overload converts to
 * decimal first.
 */
#include "TRQMerchant/Checkout/Models/TRQAmount.h"

void TRQAmount::setTotal(std::optional<platform::Decimal> total) {
    if (total) {
        total = total->rounded(static_cast<int>(kAmountMaximumFractionDigit), platform::RoundingMode::up);
    }
    total_ = std::move(total);
}

void TRQAmount::setTotal(double total) { setTotal(platform::Decimal::fromDouble(total)); }
