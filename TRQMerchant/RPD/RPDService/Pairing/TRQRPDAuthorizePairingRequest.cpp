/*
 * Builds the body of a pairing authorization from a static key table and then settles the nested
 * pairing block separately. The block comes in through one of two setters, as an object or as
 * JSON, and either one replaces the block held before.
 */
#include "TRQMerchant/RPD/RPDService/Pairing/TRQRPDAuthorizePairingRequest.h"

#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"

using Request = TRQRPDAuthorizePairingRequest;

const TRQRPDKeyTable<Request>& TRQRPDAuthorizePairingRequest::keyTable() {
    // The pairing entry goes through a getter and a setter where the others use a member pointer,
    // since its value is a nested model and not plain text.
    static const TRQRPDKeyTable<Request> table{
        trqrpdmodel::text<Request>("merchantAppInstanceId", &Request::merchantAppInstanceId),
        trqrpdmodel::text<Request>("secureToken", &Request::secureToken),
        trqrpdmodel::text<Request>("walletId", &Request::walletId),
        trqrpdmodel::text<Request>("preferredLanguage", &Request::preferredLanguage),
        trqrpdmodel::text<Request>("merchantCheckoutIdentifier", &Request::merchantCheckoutIdentifier),
        trqrpdmodel::value<Request>("extensionPoint", &Request::extensionPoint),
        trqrpdmodel::property<Request>("pairingIntegrationModel", &Request::pairingIntegrationModel,
                                       &Request::setPairingIntegrationModel),
    };
    return table;
}

std::string TRQRPDAuthorizePairingRequest::relativeURL() const {
    auto endpoints = TRQRPDServiceContext::context().walletServerEndPoints();
    return endpoints ? endpoints->expressPairingRelativePath().value_or("") : "";
}

nlohmann::json TRQRPDAuthorizePairingRequest::dictionaryRepresentation() const {
    nlohmann::json body = trqrpdmodel::write(*this, keyTable(), TRQRPDDictionaryForm::Full);
    // This has to follow the full write: it puts the block's dictionary under the key, or takes
    // the key out when the block yields none. Without it the body would keep whatever the full
    // form wrote there.
    trqrpdmodel::setOrRemove(body, "pairingIntegrationModel", trqrpdmodel::modelDictionary(pairing_));
    return body;
}

void TRQRPDAuthorizePairingRequest::setPairingIntegrationModel(std::shared_ptr<TRQRPDPairingIntegration> pairing) {
    // After this call the request holds a block even if the caller passed null; before any setter
    // runs, pairing_ is null.
    pairing_ = trqrpdmodel::keptOrEmpty(std::move(pairing));
}

void TRQRPDAuthorizePairingRequest::setPairingIntegrationModel(const nlohmann::json& dictionary) {
    pairing_ = trqrpdmodel::filledFrom<TRQRPDPairingIntegration>(dictionary);
}
