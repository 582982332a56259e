/*
 * Describes the body of a passcode send through a static key table and asks the shared service
 * context for the path on each call. The body is made of the table's fields plus a resend flag
 * that the table does not hold, so getArraysOfKeys(), which reads the table, does not list the
 * flag.
 */
#include "TRQMerchant/RPD/RPDService/OTP/TRQRPDSendOTPRequest.h"

#include "TRQMerchant/RPD/Constants/TRQRPDServiceConstants.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"

using Request = TRQRPDSendOTPRequest;

const TRQRPDKeyTable<Request>& TRQRPDSendOTPRequest::keyTable() {
    static const TRQRPDKeyTable<Request> table{
        trqrpdmodel::text<Request>("secureToken", &Request::secureToken),
        trqrpdmodel::text<Request>("merchantAppInstanceId", &Request::merchantAppInstanceId),
        trqrpdmodel::text<Request>("walletId", &Request::walletId),
        trqrpdmodel::text<Request>("extensionPoint", &Request::extensionPoint),
        trqrpdmodel::text<Request>("preferredLanguage", &Request::preferredLanguage),
        trqrpdmodel::text<Request>("channel", &Request::channel),
    };
    return table;
}

std::string TRQRPDSendOTPRequest::relativeURL() const {
    auto endpoints = TRQRPDServiceContext::context().walletServerEndPoints();
    // The path is empty both when there are no endpoints and when the endpoints give no path; the
    // result does not tell the two apart.
    return endpoints ? endpoints->sendOtpRelativePath().value_or("") : "";
}

nlohmann::json TRQRPDSendOTPRequest::dictionaryRepresentation() const {
    nlohmann::json body = trqrpdmodel::write(*this, keyTable(), TRQRPDDictionaryForm::Full);
    // Added by hand because the key table has no entry for it; it is sent even when false.
    body["resendOtp"] = resendOtp;
    return body;
}

nlohmann::json TRQRPDSendOTPRequest::logInfo() const {
    return logDictionary({{"merchantAppInstanceId", merchantAppInstanceId},
                          {"preferredLanguage", preferredLanguage},
                          {kLogFeature, lastPathComponent(relativeURL())}});
}
