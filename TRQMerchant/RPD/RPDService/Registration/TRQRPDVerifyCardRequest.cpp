/*
 * Builds the request that checks a card before the wallet is created. The key table fills it and
 * writes the body, after which the card entry is set again or removed. The card is kept from the
 * caller or built from a dictionary.
 */
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDVerifyCardRequest.h"

#include "TRQMerchant/RPD/Constants/TRQRPDServiceConstants.h"

using Request = TRQRPDVerifyCardRequest;

const TRQRPDKeyTable<Request>& TRQRPDVerifyCardRequest::keyTable() {
    static const TRQRPDKeyTable<Request> table{
        trqrpdmodel::text<Request>("walletId", &Request::walletId),
        trqrpdmodel::property<Request>("paymentCardDetails", &Request::paymentCardDetails,
                                       &Request::setPaymentCardDetails),
        trqrpdmodel::text<Request>("preferredLanguage", &Request::preferredLanguage),
    };
    return table;
}

std::string TRQRPDVerifyCardRequest::relativeURL() const { return kRPDVerifyCardRelativePath; }

nlohmann::json TRQRPDVerifyCardRequest::dictionaryRepresentation() const {
    nlohmann::json body = trqrpdmodel::write(*this, keyTable(), TRQRPDDictionaryForm::Full);
    // Runs after the full form so that it has the last word on this key: a card that was never set
    // leaves no entry behind.
    trqrpdmodel::setOrRemove(body, "paymentCardDetails", trqrpdmodel::modelDictionary(paymentCardDetails_));
    return body;
}

nlohmann::json TRQRPDVerifyCardRequest::logInfo() const {
    return logDictionary({{"preferredLanguage", preferredLanguage}, {kLogFeature, lastPathComponent(relativeURL())}});
}

// After this call the request holds a card even for a null pointer, unlike a request whose setter
// was never called.
void TRQRPDVerifyCardRequest::setPaymentCardDetails(std::shared_ptr<TRQRPDPaymentCard> card) {
    paymentCardDetails_ = trqrpdmodel::keptOrEmpty(std::move(card));
}

void TRQRPDVerifyCardRequest::setPaymentCardDetails(const nlohmann::json& dictionary) {
    paymentCardDetails_ = trqrpdmodel::filledFrom<TRQRPDPaymentCard>(dictionary);
}
