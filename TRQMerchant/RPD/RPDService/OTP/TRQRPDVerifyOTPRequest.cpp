/*
 * Describes the body of a passcode check through a static key table. The header's
 * dictionaryRepresentation() and getArraysOfKeys() both work from that table, so an entry added or
 * renamed here changes the two together. The path is read from the service context on each call,
 * so it follows the endpoints in force at that moment.
 */
#include "TRQMerchant/RPD/RPDService/OTP/TRQRPDVerifyOTPRequest.h"

#include "TRQMerchant/RPD/Constants/TRQRPDServiceConstants.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"

using Request = TRQRPDVerifyOTPRequest;

const TRQRPDKeyTable<Request>& TRQRPDVerifyOTPRequest::keyTable() {
    static const TRQRPDKeyTable<Request> table{
        trqrpdmodel::text<Request>("otpValue", &Request::otpValue),
        trqrpdmodel::text<Request>("merchantCheckoutIdentifier", &Request::merchantCheckoutIdentifier),
        trqrpdmodel::text<Request>("merchantAppInstanceId", &Request::merchantAppInstanceId),
        trqrpdmodel::text<Request>("secureToken", &Request::secureToken),
        trqrpdmodel::text<Request>("walletId", &Request::walletId),
        trqrpdmodel::text<Request>("extensionPoint", &Request::extensionPoint),
        trqrpdmodel::text<Request>("preferredLanguage", &Request::preferredLanguage),
    };
    return table;
}

std::string TRQRPDVerifyOTPRequest::relativeURL() const {
    auto endpoints = TRQRPDServiceContext::context().walletServerEndPoints();
    return endpoints ? endpoints->verifyOtpRelativePath().value_or("") : "";
}

nlohmann::json TRQRPDVerifyOTPRequest::logInfo() const {
    // The helper is handed two ids and the language, so neither the passcode nor the secure token
    // reaches the log from here.
    return merchantLogInfo(merchantAppInstanceId, merchantCheckoutIdentifier, preferredLanguage);
}
