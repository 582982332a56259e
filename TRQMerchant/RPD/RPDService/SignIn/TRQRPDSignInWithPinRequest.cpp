/*
 * Builds the body of a sign-in with PIN from its key table, then adds the terms flag and settles
 * the nested details, which the table write alone leaves unfinished. The log entry is made from
 * the ids and the language, while the printable text starts from the full body and drops the PIN.
 */
#include "TRQMerchant/RPD/RPDService/SignIn/TRQRPDSignInWithPinRequest.h"

#include "TRQMerchant/RPD/Constants/TRQRPDServiceConstants.h"

using Request = TRQRPDSignInWithPinRequest;

const TRQRPDKeyTable<Request>& TRQRPDSignInWithPinRequest::keyTable() {
    static const TRQRPDKeyTable<Request> table{
        trqrpdmodel::text<Request>("pin", &Request::pin),
        trqrpdmodel::property<Request>("aemDetails", &Request::aemDetails, &Request::setAemDetails),
        trqrpdmodel::text<Request>("walletId", &Request::walletId),
        trqrpdmodel::text<Request>("merchantAppInstanceId", &Request::merchantAppInstanceId),
        trqrpdmodel::text<Request>("merchantCheckoutIdentifier", &Request::merchantCheckoutIdentifier),
        trqrpdmodel::text<Request>("extensionPoint", &Request::extensionPoint),
        trqrpdmodel::text<Request>("preferredLanguage", &Request::preferredLanguage),
    };
    return table;
}

std::string TRQRPDSignInWithPinRequest::relativeURL() const { return kRPDSignInWithPinRelativePath; }

nlohmann::json TRQRPDSignInWithPinRequest::dictionaryRepresentation() const {
    nlohmann::json body = trqrpdmodel::write(*this, keyTable(), TRQRPDDictionaryForm::Full);
    // The flag has no table entry: it is written here in either state and is not filled from a
    // dictionary.
    body["termsAndConditionsAccepted"] = termsAndConditionsAccepted;
    trqrpdmodel::setOrRemove(body, "aemDetails", trqrpdmodel::modelDictionary(aemDetails_));
    return body;
}

nlohmann::json TRQRPDSignInWithPinRequest::logInfo() const {
    return merchantLogInfo(merchantAppInstanceId, merchantCheckoutIdentifier, preferredLanguage);
}

std::string TRQRPDSignInWithPinRequest::description() const {
    nlohmann::json body = dictionaryRepresentation();
    // Removed from the copy just built; the request keeps its PIN for sending.
    body.erase("pin");
    return platform::json::dump(body);
}

void TRQRPDSignInWithPinRequest::setAemDetails(std::shared_ptr<TRQRPDAEMDetails> aemDetails) {
    // The object stays shared, so later changes by the caller show in the body.
    aemDetails_ = trqrpdmodel::keptOrEmpty(std::move(aemDetails));
}

void TRQRPDSignInWithPinRequest::setAemDetails(const nlohmann::json& dictionary) {
    aemDetails_ = trqrpdmodel::filledFrom<TRQRPDAEMDetails>(dictionary);
}
