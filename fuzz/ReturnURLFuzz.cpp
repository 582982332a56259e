/*
 * Hands the input as URL text to the checkout response handler and checks that its answers agree
 * with each other. It must report a wallet result exactly when the result kind is not None, and
 * its parameter sets must be JSON objects whatever the text was.
 */
#include "TRQMerchant/Checkout/TRQCheckoutResponseHandler.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzScratch.h"
#include "fuzz/FuzzTargets.h"
#include "platform/foundation/JSON.h"

namespace trqfuzz {

void fuzzReturnURL(const std::uint8_t* data, std::size_t size) {
    TRQCheckoutResponseHandler handler(asText(data, size));
    const bool walletResult = handler.isFendrelRequest();
    require(walletResult == (handler.checkoutResponseType() != TRQCheckoutResponseInfoType::None),
            "a wallet result has a kind");
    const nlohmann::json parameters = handler.getResponseParameters();
    require(parameters.is_object(), "the result values are an object");
    platform::json::dump(parameters);
    // No early return precedes this, so the look-ups also run for text that is no wallet result.
    for (const char* key : {kCoreWebCheckoutInfo, kCoreTransactionInfo, kCoreErrorInfo}) {
        handler.getEncodedResponseStringFor(key);
    }
    for (const nlohmann::json& values : {handler.appCheckoutResponseParameters(),
                                         handler.webCheckoutResponseParameters(), handler.errorResponseParameters()}) {
        require(values.is_object(), "the values of each kind are an object");
        platform::json::dump(values);
    }
}

}  // namespace trqfuzz
