/*
 * Builds the body of the add-card call and manages its two nested models, the card and the amount.
 * The body takes two passes: the key table writes the full form, then dictionaryRepresentation()
 * sets or removes the four optional entries. The token, wallet id, language and app instance id
 * keep what the table wrote.
 */
#include "TRQMerchant/RPD/RPDService/AddCard/TRQRPDAddCardRequest.h"

#include "TRQMerchant/RPD/Constants/TRQRPDServiceConstants.h"

using Request = TRQRPDAddCardRequest;

const TRQRPDKeyTable<Request>& TRQRPDAddCardRequest::keyTable() {
    // The card and amount are private, so they are bound through getter and setter; the other
    // entries point straight at public members.
    static const TRQRPDKeyTable<Request> table{
        trqrpdmodel::property<Request>("paymentCardDetails", &Request::paymentCardDetails,
                                       &Request::setPaymentCardDetails),
        trqrpdmodel::text<Request>("secureToken", &Request::secureToken),
        trqrpdmodel::text<Request>("walletId", &Request::walletId),
        trqrpdmodel::text<Request>("preferredLanguage", &Request::preferredLanguage),
        trqrpdmodel::text<Request>("merchantAppInstanceId", &Request::merchantAppInstanceId),
        trqrpdmodel::text<Request>("merchantCheckoutIdentifier", &Request::merchantCheckoutIdentifier),
        trqrpdmodel::text<Request>("cartId", &Request::cartId),
        trqrpdmodel::property<Request>("amount", &Request::amount, &Request::setAmount),
    };
    return table;
}

std::string TRQRPDAddCardRequest::relativeURL() const { return kRPDAddCardRelativePath; }

nlohmann::json TRQRPDAddCardRequest::dictionaryRepresentation() const {
    using trqrpdmodel::modelDictionary;
    using trqrpdmodel::setOrRemove;
    // This must come before the setOrRemove() calls: writing the full form afterwards would bring
    // back the keys they removed, such as an empty "cartId".
    nlohmann::json body = trqrpdmodel::write(*this, keyTable(), TRQRPDDictionaryForm::Full);
    setOrRemove(body, "paymentCardDetails", modelDictionary(paymentCardDetails_));
    setOrRemove(body, "amount", modelDictionary(amount_));
    setOrRemove(body, "merchantCheckoutIdentifier", merchantCheckoutIdentifier);
    setOrRemove(body, "cartId", cartId);
    return body;
}

nlohmann::json TRQRPDAddCardRequest::logInfo() const {
    return merchantLogInfo(merchantAppInstanceId, merchantCheckoutIdentifier, preferredLanguage);
}

void TRQRPDAddCardRequest::setPaymentCardDetails(std::shared_ptr<TRQRPDPaymentCard> card) {
    paymentCardDetails_ = trqrpdmodel::keptOrEmpty(std::move(card));
}

void TRQRPDAddCardRequest::setPaymentCardDetails(const nlohmann::json& dictionary) {
    paymentCardDetails_ = trqrpdmodel::filledFrom<TRQRPDPaymentCard>(dictionary);
}

void TRQRPDAddCardRequest::setAmount(const nlohmann::json& dictionary) {
    // Null is caught before filledFrom(), leaving no amount, so the body drops the "amount" key.
    // The card's overload has no such check and hands null on.
    amount_ = dictionary.is_null() ? nullptr : trqrpdmodel::filledFrom<TRQRPDAmount>(dictionary);
}
