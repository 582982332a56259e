/*
 * Hands a checkout over to the express screens and reports how a checkout ended. checkoutWithRPD()
 * queues a new express checkout on the main queue, while handleCheckoutResponse() sorts the
 * response by its status into success, passed on to TRQRPDCheckout, or failure, which is tracked
 * and then told to the delegate.
 */
#include "TRQMerchant/Checkout/ExpressHandOver/TRQExpressHandOverCheckout.h"

#include <optional>
#include <string>
#include <utility>

#include "TRQMerchant/Analytics/TRQOmnitureManager.h"
#include "TRQMerchant/Checkout/RPDCheckout/TRQRPDCheckout.h"
#include "TRQMerchant/Checkout/TRQCheckout.h"
#include "TRQMerchant/Checkout/TRQMerchantDelegate.h"
#include "TRQMerchant/Checkout/WebCheckout/TRQWebCheckout.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "TRVCore/Analytics/TRVAnalyticsManager.h"
#include "platform/foundation/DispatchQueue.h"

namespace {

constexpr const char* kTransactionResponseErrorMessageKey = "errorMessage";

}  // namespace

void TRQExpressHandOverCheckout::checkoutWithRPD() {
    // Delegate and request are captured by value, so this object may be gone when the block runs.
    platform::DispatchQueue::main()->async([delegate = merchantDelegate(), request = checkoutRequest()]() mutable {
        auto express = std::make_shared<TRQRPDCheckout>();
        express->setMerchantDelegate(std::move(delegate));
        express->setCheckoutRequest(std::move(request));
        // Registered with the SDK context before the request is handled, so code reached from
        // there finds the express checkout in place.
        TRQMerchantSDKContext::context().setCheckout(TRQCheckout::initWithCheckoutType(express));
        express->handleCheckoutRequest();
    });
}

void TRQExpressHandOverCheckout::handleCheckoutResponse(nlohmann::json responseParameters) {
    const auto status = responseParameters.is_object() ? responseParameters.find(kTransactionResponseStatusKey)
                                                       : responseParameters.end();
    // The type is tested before get(), which would throw on a number. A response that isn't an
    // object, or has no text status, counts as a failure.
    if (status != responseParameters.end() && status->is_string() &&
        status->get<std::string>() == kTransactionResponseSuccessStatus) {
        handleSuccessResponse(responseParameters);
    } else {
        handleFailureResponse(responseParameters);
    }
}

void TRQExpressHandOverCheckout::handleSuccessResponse(const nlohmann::json& responseParameters) {
    TRQRPDCheckout::reportFinishedCheckout(merchantDelegate(), responseParameters);
}

void TRQExpressHandOverCheckout::handleFailureResponse(const nlohmann::json& responseParameters) {
    std::optional<std::string> reason;
    if (responseParameters.is_object()) {
        const auto message = responseParameters.find(kTransactionResponseErrorMessageKey);
        if (message != responseParameters.end() && message->is_string()) {
            reason = message->get<std::string>();
        }
    }
    // Analytics gets "" when there is no message, while the error below keeps the reason absent.
    // Tracking comes first because the reason is moved away afterwards, and it happens even
    // without a delegate.
    TRVAnalyticsManager::sharedManager().trackActionWithDictionary(
        TRQOmnitureManager::sharedManager().transactionCompleteRemoteServiceState(false, reason.value_or("")));
    if (const auto& delegate = merchantDelegate()) {
        delegate->didReceiveCheckoutError(TRQUtils::errorObjectWithDomain(
            TRQMerchantSDKTransactionErrorDomain, TRQErrorCode::CheckoutFailed, std::move(reason)));
    }
}
