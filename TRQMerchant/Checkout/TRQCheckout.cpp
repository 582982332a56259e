/*
 * Drives one checkout from the merchant's request to the final report. On the way out,
 * handleCheckoutRequest obtains a request through the delegate's callback, validates it and starts
 * the strategy. On the way back, handleCheckoutResponse sorts the result by kind and passes it to
 * the strategy or to the failure callback, then resets. All of this shares checkoutStrategy_,
 * which also leads to the delegate and the request and is null after a reset, so the methods test
 * it before use. Failures must be reported before the reset, because the reset drops the delegate.
 */
#include "TRQMerchant/Checkout/TRQCheckout.h"

#include <string>

#include "TRQMerchant/Analytics/TRQOmnitureManager.h"
#include "TRQMerchant/Checkout/ExpressHandOver/TRQFendrelCheckout.h"
#include "TRQMerchant/Checkout/Models/TRQCheckoutRequest.h"
#include "TRQMerchant/Checkout/Models/TRQCheckoutResponse.h"
#include "TRQMerchant/Checkout/RPDCheckout/TRQRPDCheckout.h"
#include "TRQMerchant/Checkout/TRQCheckoutDelegate.h"
#include "TRQMerchant/Checkout/TRQCheckoutResponseHandler.h"
#include "TRQMerchant/Checkout/TRQMerchantDelegate.h"
#include "TRQMerchant/Checkout/UserInterface/TRQWindowManager.h"
#include "TRQMerchant/Checkout/WebCheckout/TRQWebCheckout.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDExceptionManager.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "TRVCore/Analytics/TRVAnalyticsManager.h"
#include "platform/foundation/Text.h"

namespace {

constexpr const char* kErrorMessageKey = "errormessage";
// Not a key to look up: this name is put into the error text to tell the merchant which value was
// wrong.
constexpr const char* kSelectedPaymentMethodIdField = "selectedPaymentMethodId";

// Looks up the localized text for `key` and puts `field` in its object placeholder.
std::string fieldText(std::string_view key, std::string_view field) {
    return platform::text::formatObjectPlaceholders(TRQUtils::localeProviderText(key), {std::string(field)});
}

// The result's cart id matches only as the same string; a value of another
// type never matches.
bool cartIdDiffers(const nlohmann::json& resultCartId, const std::shared_ptr<TRQCheckoutDelegate>& strategy) {
    // The conditional produces a temporary shared_ptr, whose life the reference extends to the end
    // of the function.
    const auto& request = strategy ? strategy->checkoutRequest() : nullptr;
    // Whatever cannot be compared counts as different. A result id "A1" is refused when the
    // request has no cart id, and the number 42 does not match the string "42".
    if (!request || !request->cartId || !resultCartId.is_string()) {
        return true;
    }
    return resultCartId.get<std::string>() != *request->cartId;
}

}  // namespace

std::shared_ptr<TRQCheckout> TRQCheckout::initWithCheckoutType(std::shared_ptr<TRQCheckoutDelegate> strategy) {
    // Shared ownership is required: handleCheckoutRequest calls shared_from_this(), which throws
    // on a controller that no shared_ptr owns.
    return std::make_shared<TRQCheckout>(std::move(strategy));
}

TRQCheckout::TRQCheckout() : checkoutStrategy_(std::make_shared<TRQFendrelCheckout>()) {}

void TRQCheckout::handleCheckoutRequest() {
    const auto delegate = checkoutStrategy_ ? checkoutStrategy_->merchantDelegate() : nullptr;
    if (!delegate) {
        return;
    }
    delegate->didGetCheckoutRequest([self = shared_from_this()](std::shared_ptr<TRQCheckoutRequest> request) {
        // Read when the callback runs, not when the request was asked for, so a strategy installed
        // in between is the one that gets the request. The local copy keeps it alive if the
        // controller resets while it starts.
        const auto strategy = self->checkoutStrategy_;
        if (!strategy) {
            return false;  // the checkout ended meanwhile
        }
        std::optional<platform::Error> error;
        if (!self->validatePaymentRequest(request, &error)) {
            // The dereference relies on validatePaymentRequest filling `error` whenever it returns
            // false. The strategy stays installed, so the merchant can call the callback again
            // with a corrected request.
            self->callTransactionFailureDelegate(*error);
            return false;
        }
        // Must come before the start, since strategies read the stored request while starting; the
        // express one reads it back through the current controller. The true returned afterwards
        // says only that the strategy was started, not how the checkout ended.
        strategy->setCheckoutRequest(std::move(request));
        strategy->handleCheckoutRequest();
        return true;
    });
}

bool TRQCheckout::validatePaymentRequest(const std::shared_ptr<TRQCheckoutRequest>& request, ErrorPlace error) const {
    // Tested first because both rule sets below are called on the request itself. A null `error`
    // is allowed and means the caller wants only the yes or no.
    if (!request) {
        if (error) {
            *error = paymentRequestNullValidationError();
        }
        return false;
    }
    // The cast also gives null when there is no strategy, so the payment data rules then apply.
    if (const auto web = std::dynamic_pointer_cast<TRQWebCheckout>(checkoutStrategy_)) {
        return request->isValidWebCheckoutDataForCheckoutType(web->webCheckoutType(), error);
    }
    return request->isValidPaymentData(error);
}

platform::Error TRQCheckout::paymentRequestNullValidationError() {
    return TRQUtils::errorObjectWithDomain(TRQMerchantSDKTransactionErrorDomain, TRQErrorCode::MandatoryValueMissing,
                                           fieldText(kTRQNullValueNotExpectedKey, kErrorFieldNamePaymentRequest));
}

void TRQCheckout::handleCheckoutResponse(const std::shared_ptr<TRQCheckoutResponseHandler>& responseHandler,
                                         std::optional<nlohmann::json> responseParameters) {
    if (!responseHandler) {
        // Absent parameters become an empty object, so the strategy receives an object in that
        // case. No cart id is checked on this road.
        callStrategyHandleResponse(responseParameters.value_or(nlohmann::json::object()));
        return;
    }
    auto parameters = responseHandler->getResponseParameters();
    switch (responseHandler->checkoutResponseType()) {
        case TRQCheckoutResponseInfoType::None:
            // The one kind that leaves the strategy in place, so a later result can still be
            // handled.
            return;
        case TRQCheckoutResponseInfoType::AppResult:
            handleAppCheckoutResponse(std::move(parameters));
            return;
        case TRQCheckoutResponseInfoType::WebResult:
            handleWebCheckoutResponse(std::move(parameters));
            return;
        case TRQCheckoutResponseInfoType::Error:
            handleCheckoutResponseError(parameters);
            return;
    }
}

void TRQCheckout::handleAppCheckoutResponse(nlohmann::json responseParameters) {
    const auto cartId = responseParameters.find(kCheckoutResponseCartID);
    // Only a cart id that is present and not null is checked; a result without one goes on to the
    // strategy. With the request's id "A1", a result carrying "B2" is refused, while an empty
    // result passes.
    if (cartId != responseParameters.end() && !cartId->is_null() && cartIdDiffers(*cartId, checkoutStrategy_)) {
        handleCartIDMismatchError(responseParameters);
        return;
    }
    callStrategyHandleResponse(std::move(responseParameters));
}

void TRQCheckout::handleWebCheckoutResponse(nlohmann::json responseParameters) {
    // A web result can arrive while another kind of strategy is active, or none. A web strategy is
    // then put in its place to take the result; its handleCheckoutRequest is not called.
    if (!std::dynamic_pointer_cast<TRQWebCheckout>(checkoutStrategy_)) {
        auto web = TRQWebCheckout::create(kTRQWebCheckoutType);
        web->setMerchantDelegate(checkoutStrategy_ ? checkoutStrategy_->merchantDelegate() : nullptr);
        // The delegate comes from this controller, the request from the SDK context's current one.
        // Both are read before checkoutStrategy_ is replaced: if the two controllers are the same,
        // replacing first would lose the old strategy's delegate and request.
        const auto current = TRQMerchantSDKContext::context().checkout();
        const auto currentStrategy = current ? current->checkoutStrategy() : nullptr;
        web->setCheckoutRequest(currentStrategy ? currentStrategy->checkoutRequest() : nullptr);
        checkoutStrategy_ = std::move(web);
    }
    callStrategyHandleResponse(std::move(responseParameters));
}

void TRQCheckout::handleCheckoutResponseError(const nlohmann::json& responseParameters) {
    const auto message = responseParameters.find(kErrorMessageKey);
    // A missing message or one of another type gives an empty reason, and the failure is still
    // reported: {"errormessage": 5} leads to error CheckoutFailed with an empty text.
    const std::string reason =
        message != responseParameters.end() && message->is_string() ? message->get<std::string>() : std::string();
    TRVAnalyticsManager::sharedManager().trackActionWithDictionary(
        TRQOmnitureManager::sharedManager().transactionCompleteRemoteServiceState(false, reason));
    callTransactionFailureDelegate(
        TRQUtils::errorObjectWithDomain(TRQMerchantSDKTransactionErrorDomain, TRQErrorCode::CheckoutFailed, reason));
    // Last, because the failure call above needs the delegate that the reset drops.
    resetCheckout();
}

// The refused result's values go no further; the merchant hears only the fixed mismatch error.
void TRQCheckout::handleCartIDMismatchError(const nlohmann::json& /*responseParameters*/) {
    callTransactionFailureDelegate(TRQUtils::errorForEntry(TRQErrors::kCartIdMismatch));
    resetCheckout();
}

void TRQCheckout::handlePaymentMethodSelectionError() {
    // The callback is taken out and the member emptied before the call, so it runs at most once
    // per setting and a new one set from inside it is kept. The explicit null is needed because a
    // moved-from std::function has no specified content. The strategy is not touched.
    auto result = std::move(selectedPaymentMethodResult_);
    selectedPaymentMethodResult_ = nullptr;
    if (result) {
        result(nullptr, TRQUtils::errorObjectWithDomain(
                            TRQMerchantSDKPaymentMethodErrorDomain, TRQErrorCode::MandatoryValueMissing,
                            fieldText(kTRQInvalidValueProvidedKey, kSelectedPaymentMethodIdField)));
    }
}

void TRQCheckout::callStrategyHandleResponse(nlohmann::json responseParameters) {
    // Held here: the strategy may hand results to the merchant, who may start
    // the next checkout from the callback.
    if (const auto strategy = checkoutStrategy_) {
        strategy->handleCheckoutResponse(std::move(responseParameters));
    }
    // Runs even when there was no strategy, so the window is still resigned and exception handling
    // still stops.
    resetCheckout();
}

// Only reports; whether a reset follows is left to the caller. The local copy keeps the delegate
// alive during its own callback.
void TRQCheckout::callTransactionFailureDelegate(const platform::Error& error) {
    const auto delegate = checkoutStrategy_ ? checkoutStrategy_->merchantDelegate() : nullptr;
    if (delegate) {
        delegate->didReceiveCheckoutError(error);
    }
}

void TRQCheckout::resetCheckout() {
    // Moving the strategy out first leaves the member null, so code called from the clean-up finds
    // no active strategy. The clean-up precedes the two setters because it may still need the
    // request and delegate. Both are emptied explicitly since others can still hold the strategy,
    // such as a pending legal-content fetch, whose late error then reaches nobody. A second reset
    // skips this block and repeats only the window and exception steps.
    if (const auto strategy = std::move(checkoutStrategy_)) {
        strategy->resetCheckout();
        strategy->setCheckoutRequest(nullptr);
        strategy->setMerchantDelegate(nullptr);
    }
    checkoutStrategy_ = nullptr;
    TRQWindowManager::sharedManager().resignMerchantSDKKeyWindow();
    TRQRPDExceptionManager::sharedManager()->stopExceptionHandling();
}

void TRQCheckout::refreshCheckout() {
    auto express = std::make_shared<TRQRPDCheckout>();
    // Read before the new strategy is installed, because the current controller may be this one
    // and installing replaces the strategy that holds the delegate. Without a current controller
    // the new strategy is discarded on return and only the window is resigned.
    express->setMerchantDelegate(checkoutStrategy_ ? checkoutStrategy_->merchantDelegate() : nullptr);
    if (const auto current = TRQMerchantSDKContext::context().checkout()) {
        current->setCheckoutStrategy(std::move(express));
    }
    TRQWindowManager::sharedManager().resignMerchantSDKKeyWindow();
}
