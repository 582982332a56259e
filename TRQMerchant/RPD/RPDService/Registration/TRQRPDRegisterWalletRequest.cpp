/*
 * Builds the request that creates a wallet. One key table fills it from a dictionary and writes
 * the first pass of the body, which a second pass then corrects entry by entry. The user, card and
 * pairing objects sit behind setters that either keep the caller's object or build a new one from
 * a dictionary. Logging takes a separate path with masked user data.
 */
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDRegisterWalletRequest.h"

#include "TRQMerchant/RPD/Constants/TRQRPDServiceConstants.h"

using Request = TRQRPDRegisterWalletRequest;

const TRQRPDKeyTable<Request>& TRQRPDRegisterWalletRequest::keyTable() {
    // The express checkout flag has no row here, so it is not part of the key list; it stays false
    // until set directly, and the body writer adds it itself.
    static const TRQRPDKeyTable<Request> table{
        trqrpdmodel::property<Request>("userDetails", &Request::userDetails, &Request::setUserDetails),
        trqrpdmodel::property<Request>("paymentCardDetails", &Request::paymentCardDetails,
                                       &Request::setPaymentCardDetails),
        trqrpdmodel::text<Request>("cardVerificationStatus", &Request::cardVerificationStatus),
        trqrpdmodel::text<Request>("merchantAppInstanceId", &Request::merchantAppInstanceId),
        trqrpdmodel::text<Request>("walletId", &Request::walletId),
        trqrpdmodel::text<Request>("merchantCheckoutIdentifier", &Request::merchantCheckoutIdentifier),
        trqrpdmodel::text<Request>("preferredLanguage", &Request::preferredLanguage),
        trqrpdmodel::text<Request>("merchantName", &Request::merchantName),
        trqrpdmodel::text<Request>("merchantUserId", &Request::merchantUserId),
        trqrpdmodel::value<Request>("extensionPoint", &Request::extensionPoint),
        trqrpdmodel::text<Request>("preAuthToken", &Request::preAuthToken),
        trqrpdmodel::text<Request>("nationalId", &Request::nationalId),
        trqrpdmodel::text<Request>("credentialId", &Request::credentialId),
        trqrpdmodel::model<Request>("amount", &Request::amount),
        trqrpdmodel::text<Request>("acceptedTermsOfUseVersion", &Request::acceptedTermsOfUseVersion),
        trqrpdmodel::text<Request>("acceptedPrivacyPolicyVersion", &Request::acceptedPrivacyPolicyVersion),
        trqrpdmodel::property<Request>("pairingIntegrationModel", &Request::pairingIntegrationModel,
                                       &Request::setPairingIntegrationModel),
    };
    return table;
}

std::string TRQRPDRegisterWalletRequest::relativeURL() const { return kRPDRegisterWalletRelativePath; }

nlohmann::json TRQRPDRegisterWalletRequest::dictionaryRepresentation() const {
    using trqrpdmodel::modelDictionary;
    using trqrpdmodel::setOrRemove;
    // The full form has to come first, because the steps below overwrite or remove its entries.
    // Keys they don't touch, such as "walletId" or "nationalId", go out as this call wrote them.
    nlohmann::json body = trqrpdmodel::write(*this, keyTable(), TRQRPDDictionaryForm::Full);
    setOrRemove(body, "userDetails", modelDictionary(userDetails_));
    setOrRemove(body, "paymentCardDetails", modelDictionary(paymentCardDetails_));
    body["expressCheckoutEnabled"] = expressCheckoutEnabled;
    setOrRemove(body, "credentialId", credentialId);
    setOrRemove(body, "acceptedTermsOfUseVersion", acceptedTermsOfUseVersion);
    setOrRemove(body, "acceptedPrivacyPolicyVersion", acceptedPrivacyPolicyVersion);
    setOrRemove(body, "pairingIntegrationModel", modelDictionary(pairing_));
    setOrRemove(body, "amount", modelDictionary(amount));
    return body;
}

nlohmann::json TRQRPDRegisterWalletRequest::logInfo() const {
    std::optional<std::string> user;
    // Without user details the log entry gets no value. With them the comma is added even when
    // there is no phone block, in which case the masking function receives an empty optional.
    if (userDetails_) {
        const auto& phone = userDetails_->phoneDetails();
        user = maskedEmailForLog(userDetails_->email) + "," +
               maskedPhoneNumberForLog(phone ? phone->phoneNumber : std::nullopt);
    }
    return logDictionary({{"merchantAppInstanceId", merchantAppInstanceId},
                          {"merchantCheckoutIdentifier", merchantCheckoutIdentifier},
                          {"preferredLanguage", preferredLanguage},
                          {"userDetails", user},
                          {kLogFeature, lastPathComponent(relativeURL())}});
}

void TRQRPDRegisterWalletRequest::setUserDetails(std::shared_ptr<TRQRPDUserDetail> userDetails) {
    // A null pointer has nothing to trim, so it skips this step and becomes an empty user below.
    // Otherwise a number such as "555-0100" becomes "5550100" in the caller's own object.
    if (userDetails) {
        userDetails->trimPhoneNumberToDigits();
    }
    userDetails_ = trqrpdmodel::keptOrEmpty(std::move(userDetails));
}

void TRQRPDRegisterWalletRequest::setUserDetails(const nlohmann::json& dictionary) {
    userDetails_ = trqrpdmodel::filledFrom<TRQRPDUserDetail>(dictionary);
}

// The card stays shared with the caller, so a change made to it before the body is written shows
// up in the body.
void TRQRPDRegisterWalletRequest::setPaymentCardDetails(std::shared_ptr<TRQRPDPaymentCard> card) {
    paymentCardDetails_ = trqrpdmodel::keptOrEmpty(std::move(card));
}

// Points the request at a newly filled card; one set earlier through the other overload is
// released, not altered.
void TRQRPDRegisterWalletRequest::setPaymentCardDetails(const nlohmann::json& dictionary) {
    paymentCardDetails_ = trqrpdmodel::filledFrom<TRQRPDPaymentCard>(dictionary);
}

// A null pointer gives an empty pairing block rather than none. Having no user id, that block is
// still left out of the body.
void TRQRPDRegisterWalletRequest::setPairingIntegrationModel(std::shared_ptr<TRQRPDPairingIntegration> pairing) {
    pairing_ = trqrpdmodel::keptOrEmpty(std::move(pairing));
}

void TRQRPDRegisterWalletRequest::setPairingIntegrationModel(const nlohmann::json& dictionary) {
    pairing_ = trqrpdmodel::filledFrom<TRQRPDPairingIntegration>(dictionary);
}
