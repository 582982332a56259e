/*
 * Plays the merchant's side of a checkout with fixed sandbox data: one cart, one stored wallet and
 * two card types, handed over as the library asks for them. A finished checkout and a failed one
 * both print their outcome and then meet in end(), which reports to the run that built the
 * delegate.
 */
#include "HostDelegate.h"

#include <utility>

#include "TRQMerchant/Checkout/Models/TRQCheckoutRequest.h"
#include "TRQMerchant/Checkout/Models/TRQCheckoutResponse.h"
#include "TRQMerchant/Checkout/Models/TRQPaymentMethod.h"
#include "platform/foundation/Decimal.h"

namespace merchanthost {

HostDelegate::HostDelegate(std::ostream& out, std::function<void(bool)> onEnd) : out_(out), onEnd_(std::move(onEnd)) {}

void HostDelegate::didGetCheckoutRequest(CheckoutRequestCallback callback) {
    auto request = std::make_shared<TRQCheckoutRequest>();
    request->amount = std::make_shared<TRQAmount>();
    request->amount->setTotal(platform::Decimal::fromString("25.40"));
    request->amount->setCurrencyCode("USD");
    request->allowedCardTypes = std::set<TRQCardType>{TRQCardType(0), TRQCardType(1)};
    request->cartId = "cart-1001";
    request->checkoutId = "sandbox-checkout";
    out_ << "[checkout] request: cart " << *request->cartId << ", 25.40 USD, checkout id " << *request->checkoutId
         << std::endl;
    // The callback's return value says whether the request was taken, so the request is filled in
    // completely before this line.
    out_ << "[checkout] request " << (callback(request) ? "accepted" : "refused") << std::endl;
}

void HostDelegate::didFinishCheckout(std::shared_ptr<TRQCheckoutResponse> response) {
    out_ << "[checkout] finished: " << response->description() << std::endl;
    end(true);
}

void HostDelegate::didReceiveCheckoutError(const platform::Error& error) {
    out_ << "[checkout] error " << error.domain() << " " << error.code() << " \"" << error.localizedDescription()
         << "\"" << std::endl;
    end(false);
}

std::shared_ptr<TRQPaymentMethod> HostDelegate::loadPaymentMethod() {
    auto method = std::make_shared<TRQPaymentMethod>("101");
    method->setPaymentMethodName("Fendrel");
    return method;
}

void HostDelegate::didGetAddPaymentMethodRequest(AddPaymentMethodRequestCallback callback) {
    out_ << "[checkout] add-payment-method request: brevant and tesmo cards, checkout id sandbox-checkout" << std::endl;
    callback({TRQCardType(0), TRQCardType(1)}, "sandbox-checkout");
}

void HostDelegate::end(bool finished) {
    if (onEnd_) {
        // Empties the member before the callback runs, so an end() made from inside it finds
        // nothing to call. A checkout that finishes and then reports an error counts as finished,
        // since only the first outcome passes.
        std::exchange(onEnd_, nullptr)(finished);
    }
}

}  // namespace merchanthost
