// Starts the express sign-in that adds the wallet as a payment method of the
// merchant app, once the merchant said which card networks it accepts and
// under which checkout id.
#pragma once

#include <set>
#include <string>

#include "TRQMerchant/Checkout/Models/TRQCardType.h"

class TRQAddPaymentMethod {
public:
    virtual ~TRQAddPaymentMethod() = default;

    virtual void addPaymentMethodWithCheckoutId(const std::string& checkoutId,
                                                const std::set<TRQCardType>& cardTypes) = 0;
};
