/*
 * Turns each entry into objects of the express checkout and wires the merchant's delegate into
 * them. The two checkout entries place the delegate in a button or a strategy, from where the
 * controller reaches it later. The add-payment-method entry is asynchronous: it fetches the
 * legal-content versions, asks the delegate for cards and a checkout id, and leaves a handler in
 * the SDK context that passes the outcome to the caller's completion.
 */
#include "TRQMerchant/Checkout/TRQExpressCheckoutEntryHandler.h"

#include <utility>

#include "TRQMerchant/Checkout/ExpressHandOver/TRQAddPaymentMethodRouter.h"
#include "TRQMerchant/Checkout/ExpressHandOver/TRQPaymentMethodCheckout.h"
#include "TRQMerchant/Checkout/RPDCheckout/TRQRPDCheckout.h"
#include "TRQMerchant/Checkout/TRQCheckout.h"
#include "TRQMerchant/Checkout/TRQMerchantDelegate.h"
#include "TRQMerchant/Checkout/UserInterface/TRQFendrelButton.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"

std::shared_ptr<TRQFendrelButton> TRQExpressCheckoutEntryHandler::makeFendrelButton(
    std::shared_ptr<TRQMerchantDelegate> delegate) {
    auto button = TRQFendrelButton::create();
    button->setMerchantDelegate(std::move(delegate));
    return button;
}

void TRQExpressCheckoutEntryHandler::startPaymentMethodCheckout(std::shared_ptr<TRQMerchantDelegate> delegate) {
    auto strategy = std::make_shared<TRQPaymentMethodCheckout>();
    strategy->setMerchantDelegate(std::move(delegate));
    auto checkout = TRQCheckout::initWithCheckoutType(std::move(strategy));
    // The request is made while the context still holds its previous checkout; the new controller
    // is handed over afterwards, and the move leaves this local pointer empty.
    checkout->handleCheckoutRequest();
    TRQMerchantSDKContext::context().setCheckout(std::move(checkout));
}

namespace {

// The merchant's answer: its accepted cards and checkout id start the
// express sign-in, on the main queue (the road shows the SDK window).
void startAddPaymentMethod(std::set<TRQCardType> cardTypes, std::string checkoutId) {
    // The closure owns the cards and the id, so they outlive this call when it is queued.
    auto start = [cardTypes = std::move(cardTypes), checkoutId = std::move(checkoutId)] {
        TRQAddPaymentMethodRouter().addPaymentMethodWithCheckoutId(checkoutId, cardTypes);
    };
    // On the main thread the sign-in starts before the merchant's callback returns; from another
    // thread it starts later.
    if (platform::RunLoop::isMainThread()) {
        start();
    } else {
        platform::DispatchQueue::main()->async(std::move(start));
    }
}

}  // namespace

void TRQExpressCheckoutEntryHandler::addExpressPaymentMethod(std::shared_ptr<TRQMerchantDelegate> delegate,
                                                             AddPaymentMethodCompletion completion) {
    // The lambda is mutable so that the captured completion can be moved on into the context's
    // handler; a const capture would be copied instead.
    TRQRPDCheckout::fetchLegalContentVersions([delegate = std::move(delegate), completion = std::move(completion)](
                                                  bool success, std::optional<platform::Error> error) mutable {
        // Either sign of failure ends the flow before the merchant is asked. The fetch's own error
        // is preferred, and kLegalContentFetchFailed fills in when there is none, so the
        // completion does not get a failure without an error.
        if (!success || error) {
            if (completion) {
                completion(nullptr,
                           error ? std::move(error) : TRQUtils::errorForEntry(TRQErrors::kLegalContentFetchFailed));
            }
            return;
        }
        // Without a delegate nobody is asked for cards, yet the handler below is still set.
        if (delegate) {
            delegate->didGetAddPaymentMethodRequest(startAddPaymentMethod);
        }
        TRQMerchantSDKContext::context().setAddPaymentMethodHandler(
            [completion = std::move(completion)](std::shared_ptr<TRQPaymentMethod> paymentMethod,
                                                 std::optional<platform::Error> failure) {
                // Calling an empty std::function would throw, so a caller may leave the completion
                // out.
                if (completion) {
                    completion(std::move(paymentMethod), std::move(failure));
                }
            });
    });
}
