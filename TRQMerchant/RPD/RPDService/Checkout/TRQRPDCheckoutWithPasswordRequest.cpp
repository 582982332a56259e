/*
 * Builds the body of a checkout that carries a password, PIN or long-lived token. The key table
 * serves filling and the first pass of writing; a second pass then settles the entries that must
 * be sent or left out and adds those the table doesn't know. The nested blocks sit behind setters
 * that take either a model or a dictionary, so filling from JSON and setting from code end in the
 * same members.
 */
#include "TRQMerchant/RPD/RPDService/Checkout/TRQRPDCheckoutWithPasswordRequest.h"

#include "TRQMerchant/RPD/Constants/TRQRPDServiceConstants.h"

using Request = TRQRPDCheckoutWithPasswordRequest;

const TRQRPDKeyTable<Request>& TRQRPDCheckoutWithPasswordRequest::keyTable() {
    // The nested blocks are listed with getter and setter, so a fill goes through the setters
    // below. The terms flag, "supress3ds", the merchant country and name, the currency number and
    // the pairing block are not in this table: a fill from a dictionary leaves them untouched, and
    // they have to be set on the object.
    static const TRQRPDKeyTable<Request> table{
        trqrpdmodel::text<Request>("merchantAppInstanceId", &Request::merchantAppInstanceId),
        trqrpdmodel::text<Request>("merchantCheckoutIdentifier", &Request::merchantCheckoutIdentifier),
        trqrpdmodel::text<Request>("password", &Request::password),
        trqrpdmodel::text<Request>("walletId", &Request::walletId),
        trqrpdmodel::value<Request>("extensionPoint", &Request::extensionPoint),
        trqrpdmodel::text<Request>("preferredLanguage", &Request::preferredLanguage),
        trqrpdmodel::property<Request>("transactionDetails", &Request::transactionDetails,
                                       &Request::setTransactionDetails),
        trqrpdmodel::flag<Request>("expressCheckoutEnabled", &Request::expressCheckoutEnabled),
        trqrpdmodel::text<Request>("publicKey", &Request::publicKey),
        trqrpdmodel::text<Request>("longLivedToken", &Request::longLivedToken),
        trqrpdmodel::text<Request>("pin", &Request::pin),
        trqrpdmodel::property<Request>("aemDetails", &Request::aemDetails, &Request::setAemDetails),
    };
    return table;
}

std::string TRQRPDCheckoutWithPasswordRequest::relativeURL() const { return kRPDCheckoutWithPasswordRelativePath; }

nlohmann::json TRQRPDCheckoutWithPasswordRequest::dictionaryRepresentation() const {
    using trqrpdmodel::modelDictionary;
    using trqrpdmodel::setOrRemove;
    // Has to come first, because the lines below overwrite or remove what it wrote. The app
    // instance id, checkout identifier, wallet id, language and extension point are not touched
    // again and stay as written here.
    nlohmann::json body = trqrpdmodel::write(*this, keyTable(), TRQRPDDictionaryForm::Full);
    body["termsAndConditionsAccepted"] = termsAndConditionsAccepted;
    setOrRemove(body, "transactionDetails", modelDictionary(transactionDetails_));
    body["expressCheckoutEnabled"] = expressCheckoutEnabled;
    setOrRemove(body, "publicKey", publicKey);
    setOrRemove(body, "longLivedToken", longLivedToken);
    // Only the credentials that were set remain. With a PIN set and neither password nor token,
    // "pin" is in the body while "password" and "longLivedToken" are taken out again.
    setOrRemove(body, "password", password);
    body["supress3ds"] = supress3ds;
    setOrRemove(body, "merchantCountryCode", merchantCountryCode);
    setOrRemove(body, "merchantName", merchantName);
    setOrRemove(body, "currencyNumber", currencyNumber);
    setOrRemove(body, "pin", pin);
    setOrRemove(body, "aemDetails", modelDictionary(aemDetails_));
    // A pairing block that was never set is a null pointer and leaves no entry.
    setOrRemove(body, "pairingIntegrationModel", modelDictionary(pairing_));
    return body;
}

// Passes on just the two ids and the language; keep credentials out of these arguments, as the
// result is meant for logs.
nlohmann::json TRQRPDCheckoutWithPasswordRequest::logInfo() const {
    return merchantLogInfo(merchantAppInstanceId, merchantCheckoutIdentifier, preferredLanguage);
}

void TRQRPDCheckoutWithPasswordRequest::setTransactionDetails(std::shared_ptr<TransactionDetails> details) {
    // After any call of this setter the member is not null; it is null only until the first call
    // or fill.
    transactionDetails_ = trqrpdmodel::keptOrEmpty(std::move(details));
}

void TRQRPDCheckoutWithPasswordRequest::setTransactionDetails(const nlohmann::json& dictionary) {
    // Replaces the whole block instead of merging, so an amount or options set earlier are lost.
    transactionDetails_ = trqrpdmodel::filledFrom<TransactionDetails>(dictionary);
}

void TRQRPDCheckoutWithPasswordRequest::setAemDetails(std::shared_ptr<TRQRPDAEMDetails> aemDetails) {
    // The model is shared with the caller, not copied, so later changes to it show up in a body
    // written afterwards.
    aemDetails_ = trqrpdmodel::keptOrEmpty(std::move(aemDetails));
}

void TRQRPDCheckoutWithPasswordRequest::setAemDetails(const nlohmann::json& dictionary) {
    // As with the transaction details, an earlier block is dropped, not updated.
    aemDetails_ = trqrpdmodel::filledFrom<TRQRPDAEMDetails>(dictionary);
}

void TRQRPDCheckoutWithPasswordRequest::setPairingIntegrationModel(std::shared_ptr<TRQRPDPairingIntegration> pairing) {
    // Passing nullptr does not clear the block but puts an unfilled one in its place.
    pairing_ = trqrpdmodel::keptOrEmpty(std::move(pairing));
}

void TRQRPDCheckoutWithPasswordRequest::setPairingIntegrationModel(const nlohmann::json& dictionary) {
    pairing_ = trqrpdmodel::filledFrom<TRQRPDPairingIntegration>(dictionary);
}
