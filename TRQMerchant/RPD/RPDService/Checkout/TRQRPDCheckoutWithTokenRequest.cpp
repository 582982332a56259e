/*
 * Turns a checkout request into the JSON body that is posted, the path it goes to and a short log
 * entry. The key table drives the first pass over the fields, and dictionaryRepresentation then
 * corrects or adds the entries that the table cannot express. The two nested models are private
 * and change only through their setters, which take either an object or a dictionary.
 */
#include "TRQMerchant/RPD/RPDService/Checkout/TRQRPDCheckoutWithTokenRequest.h"

#include "TRQMerchant/RPD/Constants/TRQRPDServiceConstants.h"

using Request = TRQRPDCheckoutWithTokenRequest;

const TRQRPDKeyTable<Request>& TRQRPDCheckoutWithTokenRequest::keyTable() {
    // supress3ds, the merchant name and country, the currency number and the pairing model are not
    // listed here, so getArraysOfKeys does not name them and dictionaryRepresentation has to add
    // them itself. transactionDetails goes through its accessors because the field is private.
    static const TRQRPDKeyTable<Request> table{
        trqrpdmodel::text<Request>("merchantAppInstanceId", &Request::merchantAppInstanceId),
        trqrpdmodel::text<Request>("merchantCheckoutIdentifier", &Request::merchantCheckoutIdentifier),
        trqrpdmodel::text<Request>("secureToken", &Request::secureToken),
        trqrpdmodel::text<Request>("walletId", &Request::walletId),
        trqrpdmodel::text<Request>("preferredLanguage", &Request::preferredLanguage),
        trqrpdmodel::value<Request>("extensionPoint", &Request::extensionPoint),
        trqrpdmodel::property<Request>("transactionDetails", &Request::transactionDetails,
                                       &Request::setTransactionDetails),
        trqrpdmodel::flag<Request>("expressCheckoutEnabled", &Request::expressCheckoutEnabled),
        trqrpdmodel::text<Request>("publicKey", &Request::publicKey),
    };
    return table;
}

std::string TRQRPDCheckoutWithTokenRequest::relativeURL() const { return kRPDCheckoutWithTokenRelativePath; }

nlohmann::json TRQRPDCheckoutWithTokenRequest::dictionaryRepresentation() const {
    using trqrpdmodel::modelDictionary;
    using trqrpdmodel::setOrRemove;
    nlohmann::json body = trqrpdmodel::write(*this, keyTable(), TRQRPDDictionaryForm::Full);
    // Must come after write: the full form may already have put an entry under this key, which is
    // replaced here, or removed when there are no details.
    setOrRemove(body, "transactionDetails", modelDictionary(transactionDetails_));
    // Plain assignment rather than setOrRemove, so false is sent as false.
    body["expressCheckoutEnabled"] = expressCheckoutEnabled;
    body["supress3ds"] = supress3ds;
    setOrRemove(body, "merchantCountryCode", merchantCountryCode);
    setOrRemove(body, "merchantName", merchantName);
    setOrRemove(body, "currencyNumber", currencyNumber);
    setOrRemove(body, "pairingIntegrationModel", modelDictionary(pairing_));
    return body;
}

nlohmann::json TRQRPDCheckoutWithTokenRequest::logInfo() const {
    return merchantLogInfo(merchantAppInstanceId, merchantCheckoutIdentifier, preferredLanguage);
}

void TRQRPDCheckoutWithTokenRequest::setTransactionDetails(std::shared_ptr<TransactionDetails> details) {
    transactionDetails_ = trqrpdmodel::keptOrEmpty(std::move(details));
}

void TRQRPDCheckoutWithTokenRequest::setTransactionDetails(const nlohmann::json& dictionary) {
    transactionDetails_ = trqrpdmodel::filledFrom<TransactionDetails>(dictionary);
}

void TRQRPDCheckoutWithTokenRequest::setPairingIntegrationModel(std::shared_ptr<TRQRPDPairingIntegration> pairing) {
    pairing_ = trqrpdmodel::keptOrEmpty(std::move(pairing));
}

// The pairing model is outside the key table, so it reaches the body only through one of these two
// setters.
void TRQRPDCheckoutWithTokenRequest::setPairingIntegrationModel(const nlohmann::json& dictionary) {
    pairing_ = trqrpdmodel::filledFrom<TRQRPDPairingIntegration>(dictionary);
}
