/*
 * Builds the sign-in body, its log entry and its printable text from one key table plus a few
 * steps for the parts the table does not settle. A dictionary is read through the table, with both
 * nested objects going through their setters; the way out writes the table first and then corrects
 * it. The log entry is put together from masked values, the printable text from the body less the
 * password.
 */
#include "TRQMerchant/RPD/RPDService/SignIn/TRQRPDSignInWalletRequest.h"

#include "TRQMerchant/RPD/Constants/TRQRPDServiceConstants.h"

using Request = TRQRPDSignInWalletRequest;

const TRQRPDKeyTable<Request>& TRQRPDSignInWalletRequest::keyTable() {
    static const TRQRPDKeyTable<Request> table{
        trqrpdmodel::property<Request>("userDetails", &Request::userDetails, &Request::setUserDetails),
        trqrpdmodel::property<Request>("aemDetails", &Request::aemDetails, &Request::setAemDetails),
        trqrpdmodel::text<Request>("walletId", &Request::walletId),
        trqrpdmodel::text<Request>("merchantAppInstanceId", &Request::merchantAppInstanceId),
        trqrpdmodel::text<Request>("merchantCheckoutIdentifier", &Request::merchantCheckoutIdentifier),
        trqrpdmodel::text<Request>("merchantName", &Request::merchantName),
        trqrpdmodel::text<Request>("extensionPoint", &Request::extensionPoint),
        trqrpdmodel::text<Request>("preferredLanguage", &Request::preferredLanguage),
    };
    return table;
}

std::string TRQRPDSignInWalletRequest::relativeURL() const { return kRPDSignInRelativePath; }

nlohmann::json TRQRPDSignInWalletRequest::dictionaryRepresentation() const {
    // The table has to be written first: the later steps replace or remove what it wrote for the
    // two nested keys.
    nlohmann::json body = trqrpdmodel::write(*this, keyTable(), TRQRPDDictionaryForm::Full);
    // Not in the table, so initWithDictionary leaves the flag false and getArraysOfKeys does not
    // list it.
    body["termsAndConditionsAccepted"] = termsAndConditionsAccepted;
    trqrpdmodel::setOrRemove(body, "userDetails", trqrpdmodel::modelDictionary(userDetails_));
    trqrpdmodel::setOrRemove(body, "aemDetails", trqrpdmodel::modelDictionary(aemDetails_));
    return body;
}

nlohmann::json TRQRPDSignInWalletRequest::logInfo() const {
    std::optional<std::string> user;
    if (userDetails_) {
        // The e-mail address wins; the phone number is used only when there is none, and a user
        // without phone details passes on an empty number.
        if (trqrpdmodel::hasValue(userDetails_->email)) {
            user = maskedEmailForLog(userDetails_->email);
        } else {
            const auto& phone = userDetails_->phoneDetails();
            user = maskedPhoneNumberForLog(phone ? phone->phoneNumber : std::nullopt);
        }
    }
    return logDictionary({{"merchantAppInstanceId", merchantAppInstanceId},
                          {"merchantCheckoutIdentifier", merchantCheckoutIdentifier},
                          {"preferredLanguage", preferredLanguage},
                          {"userDetails", user},
                          {kLogFeature, lastPathComponent(relativeURL())}});
}

std::string TRQRPDSignInWalletRequest::description() const {
    nlohmann::json body = dictionaryRepresentation();
    // The key is looked for first because operator[] would add a missing one as null. Only this
    // copy of the body loses the password, not the request.
    if (auto* user = body.contains("userDetails") ? &body["userDetails"] : nullptr; user && user->is_object()) {
        user->erase("password");
    }
    return platform::json::dump(body);
}

void TRQRPDSignInWalletRequest::setUserDetails(std::shared_ptr<TRQRPDUserDetail> userDetails) {
    if (userDetails) {
        userDetails->trimPhoneNumberToDigits();
    }
    userDetails_ = trqrpdmodel::keptOrEmpty(std::move(userDetails));
}

void TRQRPDSignInWalletRequest::setUserDetails(const nlohmann::json& dictionary) {
    userDetails_ = trqrpdmodel::filledFrom<TRQRPDUserDetail>(dictionary);
}

void TRQRPDSignInWalletRequest::setAemDetails(std::shared_ptr<TRQRPDAEMDetails> aemDetails) {
    aemDetails_ = trqrpdmodel::keptOrEmpty(std::move(aemDetails));
}

void TRQRPDSignInWalletRequest::setAemDetails(const nlohmann::json& dictionary) {
    aemDetails_ = trqrpdmodel::filledFrom<TRQRPDAEMDetails>(dictionary);
}
